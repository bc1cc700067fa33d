#pragma once

// The deep engine's escape rule in one place: a pixel has escaped at n once
// |z_n|^2 > 4, strictly (kEscapeRadius, the plotter's bound). The loops
// test |Z~_m + d|^2 in doubles, which cannot see a difference below the
// rounding of 4 (beside the needle's tip -2 or on a level line every
// step sits there); where the doubles' sum lies that near, the exact
// excess of the reference, kept from its MPFR orbit, decides.

#include <algorithm>
#include <cstdint>

#include "deep/FloatExp.h"
#include "plotting/reference/EscapeBounds.h"

namespace quarvel::deep {

class ReferenceOrbit;

// The squared escape radius.
inline constexpr double kEscapeNorm = kEscapeRadius * kEscapeRadius;
static_assert(kEscapeNorm == 4);

// A squared size summed in doubles within this of 4 may not decide: its
// roundings (a few of 2^-50) and the difference's own error may lie either
// side. Wide enough for any error the loops' results carry; NearWindow
// narrows it for the difference at hand.
inline constexpr double kNearEscape = 0x1p-24;
inline constexpr double kNearBelow = kEscapeNorm - kNearEscape;
inline constexpr double kNearAbove = kEscapeNorm + kNearEscape;

// The relative error assumed of a loop's difference d beside its own
// roundings: that of its approximated runs (BlaTable::kEpsilon, 2^-40 a
// run) over a few hundred of them. Its effect on |z|^2 (at most
// 2 (|Z| + |d|) |d| of it, 2^-28) stays well inside kNearEscape.
inline constexpr double kDifferenceError = 0x1p-32;

// How far an approximated run's difference may reach at a step from
// Z_m (|Z~_m| = zAbs, rounded): |Z_m + d| stays below the escape radius,
// with room for Z~'s rounding, so no step inside a run can escape.
inline double RunRoom(double zAbs) {
    return std::max((kEscapeRadius - zAbs - 0x1p-48) * (1.0 - 0x1p-10), 0.0);
}

enum class Escape { Inside, Escaped, Unsure };

// Whether z = Z_m + d has escaped, decided from the orbit's excess
// |Z_m|^2 - 4 (exact where it is near 0) plus 2 Re(conj(Z_m) d) + |d|^2,
// with d known within dError. Unsure where the bound on that sum's error
// leaves its sign open: the pixel must be iterated at higher precision.
Escape DecideEscape(const ReferenceOrbit& orbit, std::int64_t m, const ExpComplex& d,
                    ExpReal dError);

// The error DecideEscape assumes of a loop's difference d: kDifferenceError
// of it and the reference's rounding.
ExpReal NominalError(const ReferenceOrbit& orbit, const ExpComplex& d);

// The window of a sum of squares Z~ + d that the doubles decide, for a
// difference d~ within `error` of the exact one: |z|^2 moves by at most
// 2 |z| e + e^2 with e = error + |Z - Z~| + the sum's rounding (below
// error + 2^-50 where |z| is near 2), and its sum in doubles rounds
// within a few of 2^-50.
inline double ErrorWindow(double error) {
    const double e = error + 0x1p-50;
    return 0x1p-46 + 4.001 * e + e * e;
}

// The window for the error NominalError assumes of a difference of
// |d|_1 = d1 (the loop with extended exponents, which carries no bound):
// 2 (|Z| + |d|) |d| kDifferenceError and its square, |Z| <= 2.
inline double NearWindow(double d1) {
    return 0x1p-46 + 0x1p-28 * d1 + 0x1p-31 * d1 * d1;
}

// DecideEscape; first, from the exponents alone, whether the reference's
// excess outweighs every other term (on the needle most steps of an orbit
// sit that near the circle).
Escape DecideWithError(const ReferenceOrbit& orbit, std::int64_t m, const ExpComplex& d,
                       ExpReal dError);

// DecideWithError with NominalError.
Escape DecideNominal(const ReferenceOrbit& orbit, std::int64_t m, const ExpComplex& d);

// The doubles' test first (the loops' common case: far from the circle),
// then the window of this difference's error (`error` < 0: the nominal
// one), then the exact one; `difference()` makes d only where it is
// needed.
// Whether a sum of squares r2 of a difference within `error` of the exact
// one may lie within ErrorWindow(error) of 4: the loops' cheap first test
// (kNearEscape covers the window's floor and the square's rounding).
inline bool MaybeNear(double r2, double error) {
    return r2 > kNearBelow - error * (4.01 + error);
}

template <class Difference>
inline Escape EscapeOf(const ReferenceOrbit& orbit, std::int64_t m, double r2,
                       Difference&& difference, double error = -1) {
    if (error >= 0 ? !MaybeNear(r2, error) : !(r2 > kNearBelow)) {
        return Escape::Inside;
    }
    if (error < 0 && r2 > kNearAbove) {
        return Escape::Escaped;
    }
    const ExpComplex d = difference();
    // Mantissas stay within 2^200 of 1 (PixelLoop's Tidy): below 2^-600 the
    // difference adds nothing to the window's floor.
    const double window =
        error >= 0 ? ErrorWindow(error)
                   : NearWindow(d.e < -600 ? 0.0 : Scale(std::fabs(d.re) + std::fabs(d.im), d.e));
    if (r2 > kEscapeNorm + window) {
        return Escape::Escaped;
    }
    if (r2 < kEscapeNorm - window) {
        return Escape::Inside;
    }
    return error >= 0 ? DecideWithError(orbit, m, d, ExpReal::From(error))
                      : DecideNominal(orbit, m, d);
}

}  // namespace quarvel::deep
