#pragma once

#include <atomic>
#include <cstdint>

#include "plotting/PlotOptions.h"
#include "plotting/reference/EscapeBounds.h"
#include "plotting/reference/PointColour.h"
#include "runtime/core/Single.h"

namespace quarvel {

// A band of the grid: `columns` column values, each walked over the same
// `rows` row values. The kernels require N >= 1 and every value at most
// kBandValueLimit in magnitude: then no value of the iteration of a point
// that has not escaped can leave the Single range, so no kernel can meet an
// arithmetic error and each may run lanes ahead of the reference's order.
struct BandInput {
    const Single* xs = nullptr;
    int columns = 0;
    const Single* ys = nullptr;
    int rows = 0;
    Integer N = 1;
    // When set, a kernel reads it (relaxed) every so often and, once it is
    // true, returns at once: the band's outcomes are then unspecified.
    const std::atomic<bool>* stop = nullptr;
};

// What a kernel did besides its outcomes: the passes it ran (the updates
// of z), summed over its points.
struct BandWork {
    std::uint64_t passes = 0;
    bool stopped = false;  // returned early on the stop flag
};

// Writes the outcome of the point (xs[c], ys[r]) to outcomes[c * rows + r]
// for the whole band. With the repeat test, a point whose state (zr, zi)
// repeats bit for bit, or that an orbit trap holds, stops early with n = N.
using BandKernel = BandWork (*)(const BandInput& band, Integer* outcomes, bool repeatTest);

BandWork IterateBandScalar(const BandInput& band, Integer* outcomes, bool repeatTest);
#if defined(__x86_64__)
BandWork IterateBandSse2(const BandInput& band, Integer* outcomes, bool repeatTest);
BandWork IterateBandAvx2(const BandInput& band, Integer* outcomes, bool repeatTest);
#endif

// The kernel of a band path (Scalar, Sse2 or Avx2); null for any other or
// one the processor lacks.
BandKernel KernelFor(PlotPath path);

}  // namespace quarvel
