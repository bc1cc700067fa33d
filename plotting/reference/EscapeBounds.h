#pragma once

#include <bit>
#include <cstdint>

#include "runtime/core/Single.h"

namespace quarvel {

// The two bounds of the escape-time rule, in one place: the reference
// arithmetic, every kernel, the benches' yardstick and the proofs that
// let the kernels skip the error checks all take them from here.

// A point has escaped once [zr * zr] + [zi * zi] exceeds this, strictly:
// z = (-2, 0) sits on it for ever and never escapes.
inline constexpr Single kEscapeBound = 4.0f;
// Its bits: as integers the non-negative Singles keep their order, so a
// kernel may test the sum's bits against these.
inline constexpr std::int32_t kEscapeBoundBits = std::bit_cast<std::int32_t>(kEscapeBound);
static_assert(kEscapeBoundBits == 0x40800000);

// So every state that has not escaped lies within this of the origin
// (|zr|, |zi| <= |z| <= 2): what the kernels' range proof and the trap
// test's error bounds rely on.
inline constexpr double kEscapeRadius = 2.0;
static_assert(kEscapeRadius * kEscapeRadius == kEscapeBound);

// The largest magnitude of a sample point's values for which no value of
// its iteration that has not escaped can leave the Single range (the band
// kernels' range proof, kernel/BandKernel.h). With |x|, |y| <= 1e19 and
// |zr|, |zi| <= kEscapeRadius = 2, the next state has parts below
// 1e19 + 8, whose squares and their sum stay below 2.1e38 < 3.4e38, the
// Single maximum. The proof relies on the escape bound being 4: a larger
// one must redo it.
inline constexpr Single kBandValueLimit = 1e19f;

// Sample points nearer the origin than this are painted black at once and
// never iterated (none of them ever escapes).
inline constexpr double kDiscRadius = 0.25;

}  // namespace quarvel
