#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "deep/DeepScene.h"
#include "deep/DoubleDouble.h"
#include "deep/ReferenceOrbit.h"

namespace quarvel::deep {

// The first tier for the pixels whose count the double loop's error bound
// leaves open: the same perturbation against the same reference point, in
// double-double (about 106 bits) and without approximated runs, with its
// own error bound carried as the double loop's is (PixelSteps.h). Its
// offsets are formed from the scene's texts in MPFR, and its orbit is the
// reference's iterated again at 64 bits more (built once, by the first
// thread that needs it), so that neither the offsets' rounding nor the
// reference's bounds it near the doubles'. For views whose differences
// stay in the doubles (no extended exponents); what it cannot decide
// either goes on to the next tier.
class DoubleDoubleLoop {
  public:
    DoubleDoubleLoop(const DeepView& view, const ReferenceOrbit& orbit);

    // Pixel (i, j): its count, kUndecidedPixel or kStoppedPixel
    // (PixelLoop.h).
    std::int64_t Count(int i, int j, const std::atomic<bool>* stop);

  private:
    struct Complex {
        DoubleDouble re, im;
    };
    bool Build(const std::atomic<bool>* stop);
    Complex Offset(int i, int j) const;

    const DeepView& view_;
    const ReferenceOrbit& orbit_;
    std::mutex mutex_;
    bool built_ = false;  // under mutex_; then read only
    mpfr_prec_t bits_ = 0;
    std::vector<Complex> values_;  // Z_0 .. Z_last
};

}  // namespace quarvel::deep
