#pragma once

#include <atomic>
#include <cstdint>

#include "deep/DeepScene.h"

namespace quarvel::deep {

// The count of pixel (i, j) of the view by the direct iteration of
// z <- z^2 + c in MPFR, with c formed from the scene's texts: for the few
// pixels whose escape the perturbation loop cannot decide within its
// error. It starts at twice the view's precision and doubles it (up to
// eight times the view's) while some |z_n|^2 came within 2^(-bits/2) of 4,
// where the rounding could have decided the count. kStoppedPixel
// (PixelLoop.h) once *stop is set.
// Whether pixel (i, j) samples a real c in [-2, 1/4] (the centre's
// imaginary part 0 and the pixel's row on the axis): its orbit stays in
// [-2, 2] for ever, however chaotic, as no error bound of a loop can
// show (the needle's pixels on the axis). False where c lies within the
// rounding of either end.
bool OnBoundedRealSegment(const DeepView& view, int i, int j);

std::int64_t RecomputedCount(const DeepView& view, int i, int j, std::int64_t limit,
                             const std::atomic<bool>* stop);

}  // namespace quarvel::deep
