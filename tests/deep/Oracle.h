#pragma once

#include <atomic>
#include <cstdint>
#include <span>

#include "deep/DeepScene.h"
#include "deep/MpReal.h"

namespace quarvel::deep::testing {

// The test's own judge of a deep view: every pixel's c formed and iterated
// directly in MPFR at `bits` (twice the engine's precision by default), no
// perturbation, no approximation. Counts as the engine gives them: the
// first n with |z_n|^2 > 4, or -1 when none of z_0 .. z_{limit-1} does.
void OracleCounts(const DeepScene& scene, std::span<std::int32_t> counts, int threads,
                  mpfr_prec_t bits = 0);

// The count of c = cr + i ci iterated directly at the precision of cr
// (the first n < limit with |z_n|^2 > 4, or -1).
std::int32_t DirectCount(const MpReal& cr, const MpReal& ci, std::int64_t limit);

// The count of one pixel (i, j) of the scene.
std::int32_t OracleCount(const DeepScene& scene, int i, int j, mpfr_prec_t bits = 0);

}  // namespace quarvel::deep::testing
