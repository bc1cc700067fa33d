#include "deep/EscapeTest.h"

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

ExpReal NominalError(const ReferenceOrbit& orbit, const ExpComplex& d) {
    // The reference's rounding: a few of 2^-bits per step (RestartTrap.cpp).
    return d.Abs() * ExpReal::From(kDifferenceError) +
           ExpReal::Normal(0.5, 9 - static_cast<std::int64_t>(orbit.Bits()));
}

}  // namespace quarvel::deep
