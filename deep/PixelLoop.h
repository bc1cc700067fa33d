#pragma once

#include <atomic>
#include <cstdint>

#include "deep/BlaTable.h"
#include "deep/FloatExp.h"
#include "deep/ReferenceOrbit.h"
#include "plotting/reference/PointCount.h"

namespace quarvel::deep {

struct PeriodRun;
struct ExtendedPeriodRun;

// What the loop returns when the stop flag ended it first.
inline constexpr std::int64_t kStoppedPixel = -2;
// What plain perturbation (rebasing off) returns for a pixel that outlives
// the reference orbit.
inline constexpr std::int64_t kOutlivedReference = -3;
// What the loop returns for a pixel whose escape its precision cannot
// decide (EscapeTest.h): the caller iterates it at a higher one.
inline constexpr std::int64_t kUndecidedPixel = -4;

// What the pixel loop follows: the reference orbit, its tables, and where
// the plain double loop gives way to extended exponents.
struct PixelPlan {
    const ReferenceOrbit* orbit = nullptr;
    const BlaTable* table = nullptr;
    // Differences below this in size run with extended exponents. Zero for
    // views whose differences never leave the double range.
    double extendedBelow = 0;
    bool useBla = true;
    // Off only to show the glitches that rebasing avoids: plain
    // perturbation, which has no reference past the orbit's end.
    bool rebase = true;
    // How far the offsets handed to the loop may lie from the pixels' exact
    // c - C (the reference point C), at most, beyond each offset's own
    // rounding (2^-51 |dc~|_1, PixelOffset's two): what the error bound
    // and the trap test's proof need. Zero leaves the test out.
    double dcError = 0;
    bool trap = true;  // off only to measure what the trap test saves
    // The orbit's whole length as one bounded map, for the trap test.
    const PeriodRun* period = nullptr;
    // The same two for views deeper than doubles reach (zero and none leave
    // the test out; it takes only the period run there).
    ExpReal dcErrorExtended{};
    const ExtendedPeriodRun* periodExtended = nullptr;
};

// What one pixel's loop did, for tests and benches.
struct PixelFacts {
    std::int64_t rebases = 0;    // restarts from the orbit's start
    std::int64_t runs = 0;       // approximated runs taken
    std::int64_t steps = 0;      // plain perturbation steps
    std::int64_t extended = 0;   // steps with extended exponents
    std::int64_t trapTries = 0;  // trap tests tried at restarts
    bool trapped = false;        // ended by the trap test
};

// The smallest difference with which the double loop runs in views deeper
// than doubles reach: its square and every term the loop may lose to
// underflow stay far below its rounding.
inline constexpr double kExtendedBelow = 0x1p-480;

// The first n < limit with |z_n|^2 > 4 for c = reference + dc, or
// kCountNeverEscaped, or kStoppedPixel once *stop is set (polled every few
// thousand steps). A pixel whose loop comes back to a state it was in at an
// earlier restart repeats for ever: it is given kCountNeverEscaped at once, as
// the full loop would give it; so is one whose orbit the trap test proves
// bounded (RestartTrap.h). kUndecidedPixel where the loop's error bound
// (PixelSteps.h) could change the count: an escape, or a step that could
// have escaped, within it of 4 (EscapeTest.h), or the bound itself grown
// past kLargestError. Views deeper than doubles reach assume a nominal
// error of their extended steps (NominalError) in its place.
std::int64_t PixelCount(const PixelPlan& plan, const ExpComplex& dc, std::int64_t limit,
                        const std::atomic<bool>* stop, PixelFacts* facts = nullptr);

}  // namespace quarvel::deep
