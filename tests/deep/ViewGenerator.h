#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "deep/DeepScene.h"

namespace quarvel::deep::testing {

// Views made for the oracle from a seed, of the kinds where the doubles'
// rounding decides counts: the needle's tip -2 (every step of the
// reference on the escape circle), points of the escape circle itself,
// level lines (points between "escapes within n" and "does not", by
// bisection), the set's boundary (by bisection between "escapes within N"
// and "does not") and the parabolic points at the largest limits.
struct GeneratedView {
    std::string name;
    DeepScene scene;
    bool slow = false;  // too slow in the oracle for every run
};

std::vector<GeneratedView> GenerateViews(std::uint64_t seed);

// The seed of a run: QUARVEL_DEEP_SEED if set (a number, or "fresh" for
// one from the system's random source), else a fixed one.
std::uint64_t ViewSeed();

}  // namespace quarvel::deep::testing
