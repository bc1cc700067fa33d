#pragma once

#include <cstdint>
#include <string>

#include "deep/DeepEngine.h"

namespace quarvel::deep {

// What a deep render costs at most in its one serial part, known before it
// starts: the reference orbit's steps in MPFR at the view's precision (an
// orbit that escapes or comes back near 0 ends sooner). For the window and
// the command line to say so before a render of days begins.
struct DeepCost {
    std::int64_t orbitSteps = 0;
    mpfr_prec_t bits = 0;
    double orbitSeconds = 0;  // on one core of the machine it was measured on
};

// Throws DeepSceneError for a bad scene, as the render would.
DeepCost EstimateDeepCost(const DeepScene& scene, const DeepOptions& options = {});

// The processor time of one reference step at `bits`, modelled on
// measurements with GMP's multiplication (Debian 12, x86-64 at about
// 3 GHz): 0.19 us at 128 bits, 1.25 us at 2048, 9.3 us at 8192, 2.1 ms at
// 332,300 (the precision of an extent of 1e-100000), the product's cost
// growing as bits^1.46 above a few thousand.
double OrbitStepSeconds(mpfr_prec_t bits);

// "about 40 seconds", "about 3 minutes", "about 51 days": the order of a
// duration, in the locale-free words of the program's messages.
std::string DurationText(double seconds);

}  // namespace quarvel::deep
