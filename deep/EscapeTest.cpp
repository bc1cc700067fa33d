#include "deep/EscapeTest.h"

#include <algorithm>
#include <cmath>

#include "deep/ReferenceOrbit.h"

namespace quarvel::deep {

namespace {

ExpReal AbsOf(ExpReal x) {
    return {std::fabs(x.m), x.e};
}

}  // namespace

// |Z + d|^2 - 4 = X + 2 Re(conj(Z) d) + |d|^2 with X = |Z|^2 - 4, for the
// orbit's MPFR value Z. Z~ (the stored doubles) lies within 2^-52 |Z| of
// it, so writing the cross term with Z~ moves it by at most 2^-51 |Z| |d|;
// each of the three terms is rounded within 2^-51 of its size, their sum
// within 2^-52 of the largest partial sum. The kept X is within its own
// stated error; an error e of d moves the sum by at most
// 2 (|Z| + |d|) e + e^2.
Escape DecideEscape(const ReferenceOrbit& orbit, std::int64_t m, const ExpComplex& d,
                    ExpReal dError) {
    const ReferenceOrbit::Excess x = orbit.ExcessAt(m);
    const ExpComplex z = orbit.At(m);
    const ExpReal cross = ExpReal::Normal(z.re * d.re + z.im * d.im, z.e + d.e + 1);
    const ExpReal crossSize =
        ExpReal::Normal(std::fabs(z.re * d.re) + std::fabs(z.im * d.im), z.e + d.e + 1);
    const ExpReal square = d.Norm();
    const ExpReal sum = x.value + cross + square;
    const ExpReal sizes = AbsOf(x.value) + crossSize + square;
    const ExpReal zd = z.Abs() * d.Abs();
    ExpReal bound = x.error + sizes * ExpReal::From(0x1p-49) + zd * ExpReal::From(0x1p-50);
    bound = bound + (z.Abs() + d.Abs()) * dError * ExpReal::From(2) + dError * dError;
    if (bound < sum) {
        return Escape::Escaped;
    }
    if (sum < -bound) {
        return Escape::Inside;
    }
    return Escape::Unsure;
}

Escape DecideNominal(const ReferenceOrbit& orbit, std::int64_t m, const ExpComplex& d) {
    return DecideWithError(orbit, m, d, NominalError(orbit, d));
}

Escape DecideWithError(const ReferenceOrbit& orbit, std::int64_t m, const ExpComplex& d,
                       ExpReal dError) {
    const ReferenceOrbit::Excess x = orbit.ExcessAt(m);
    if (x.value.m != 0) {
        // Every other term of DecideEscape's sum and bound lies below 2^top:
        // |Z| < 2^z.e, |d| < 2^dTop, the nominal error below
        // 2^errTop, and at most eight of them add up.
        const ExpComplex z = orbit.At(m);
        const double dSum = std::fabs(d.re) + std::fabs(d.im);
        const std::int64_t dTop = dSum == 0 ? -(std::int64_t{1} << 40) : d.e + ExponentOf(dSum);
        const std::int64_t errTop = dError.IsZero() ? -(std::int64_t{1} << 40) : dError.e;
        const std::int64_t big = std::max(z.e, dTop);
        const std::int64_t top =
            std::max({z.e + dTop + 2, 2 * dTop, x.error.e, errTop + big + 2, 2 * errTop});
        if (x.value.e > top + 5) {
            return x.value.m > 0 ? Escape::Escaped : Escape::Inside;
        }
    }
    return DecideEscape(orbit, m, d, dError);
}

ExpReal NominalError(const ReferenceOrbit& orbit, const ExpComplex& d) {
    // The reference's rounding: a few of 2^-bits per step (RestartTrap.cpp).
    return d.Abs() * ExpReal::From(kDifferenceError) +
           ExpReal::Normal(0.5, 9 - static_cast<std::int64_t>(orbit.Bits()));
}

}  // namespace quarvel::deep
