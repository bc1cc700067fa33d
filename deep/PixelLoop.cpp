#include "deep/PixelLoop.h"

#include "deep/EscapeTest.h"
#include "deep/PixelSteps.h"
#include "deep/RestartTrap.h"

#include <bit>
#include <limits>

namespace quarvel::deep {

namespace {

constexpr int kStepsPerPoll = 1024;

// 2^k, saturating to 0 below the doubles and to infinity above.
inline double Pow2Saturating(std::int64_t k) {
    if (k < -1022) {
        return k < -1100 ? 0.0 : std::ldexp(1.0, static_cast<int>(k));
    }
    return k > 1023 ? std::numeric_limits<double>::infinity() : Pow2(static_cast<int>(k));
}

// |d|^2 < r2 for a difference whose parts need not be normalised.
inline bool Below(const ExpComplex& d, ExpReal r2) {
    return d.re * d.re + d.im * d.im < r2.m * Pow2Saturating(r2.e - 2 * d.e);
}

struct ColdChoice {
    const BlaTable::Cold* run = nullptr;
    std::int64_t steps = 1;
};

// As ChooseHot, for extended differences.
inline ColdChoice ChooseCold(const BlaTable& table, std::int64_t m, const ExpComplex& d) {
    if (m == 1) {
        const std::int64_t e = LongestPrefix(
            table, [&](std::int64_t k) { return Below(d, table.PrefixCold()[k].r2); });
        if (e > 2) {
            return {table.PrefixCold() + e, e - 1};
        }
    }
    const int level = LongestRun(table, m, [&](int level, std::int64_t j) {
        return Below(d, table.ColdLevel(level)[j].r2);
    });
    if (level > 0) {
        return {table.ColdLevel(level) + ((m - 1) >> level), std::int64_t{1} << level};
    }
    return {};
}

// Orbit values this large leave no doubt in steps with extended differences
// (which stay below 2^-479): their products with the difference dominate
// the square, and a pixel can neither restart nor pass 0 there.
constexpr double kNormalOrbit = 0x1p-400;

// a x + b y with every term scaled to the exponent of the largest, so that
// no mantissa leaves the doubles; terms far below it vanish, as they would
// in the rounding. The result is not normalised: mantissas stay within a
// few powers of two of 1 until a step multiplies them down, and then
// Tidy restores them.
inline ExpComplex Tidy(const ExpComplex& x) {
    const double big = std::fabs(x.re) + std::fabs(x.im);
    if (big > 0x1p-200 && big < 0x1p200) {
        return x;
    }
    return ExpComplex::Normal(x.re, x.im, x.e);
}

inline ExpComplex ScaledSum(const ExpComplex& a, const ExpComplex& x, const ExpComplex& b,
                            const ExpComplex& y) {
    const std::int64_t ex = a.e + x.e, ey = b.e + y.e;
    const std::int64_t base = ex > ey ? ex : ey;
    const double sx = Pow2Saturating(ex - base), sy = Pow2Saturating(ey - base);
    return Tidy({(a.re * x.re - a.im * x.im) * sx + (b.re * y.re - b.im * y.im) * sy,
                 (a.re * x.im + a.im * x.re) * sx + (b.re * y.im + b.im * y.re) * sy, base});
}

// 2 Z d + d^2 + dc for a plain Z (|Z| > kNormalOrbit).
inline ExpComplex ScaledStep(double zr, double zi, const ExpComplex& d, const ExpComplex& dc) {
    const std::int64_t base = d.e > dc.e ? d.e : dc.e;
    const double sd = Pow2Saturating(d.e - base), sq = Pow2Saturating(2 * d.e - base),
                 sc = Pow2Saturating(dc.e - base);
    return Tidy({2 * (zr * d.re - zi * d.im) * sd + (d.re * d.re - d.im * d.im) * sq + dc.re * sc,
                 2 * (zr * d.im + zi * d.re) * sd + 2 * d.re * d.im * sq + dc.im * sc, base});
}

// Whether d has grown to where the double loop takes over (with room
// above its floor, so that the two do not alternate).
inline bool LargeEnough(const ExpComplex& d, double floor2) {
    const double big = std::fabs(d.re) + std::fabs(d.im);
    return big != 0 && ExponentOf(big) + d.e > ExponentOf(floor2) / 2 + 1;
}

}  // namespace

std::int64_t PixelCount(const PixelPlan& plan, const ExpComplex& dc, std::int64_t limit,
                        const std::atomic<bool>* stop, PixelFacts* facts) {
    PixelFacts ignored;
    PixelFacts& f = facts != nullptr ? *facts : ignored;
    const ReferenceOrbit& orbit = *plan.orbit;
    const BlaTable& table = *plan.table;
    const double* Z = orbit.Values();
    const std::int64_t last = orbit.Last();
    const double floor2 = plan.extendedBelow * plan.extendedBelow;
    const bool bla = plan.useBla && table.Levels() > 0;
    const double dcr = dc.Re(), dci = dc.Im();

    std::int64_t n = 0, m = 0;
    double dr = 0, di = 0, d2 = 0;
    // The error bound of d~ and |z~|^2 at m (PixelSteps.h).
    double error = 0, r2now = 0;
    const double c1 = std::fabs(dcr) + std::fabs(dci);
    const double fixed = FixedStepError(c1, plan.dcError, orbit.Bits());
    // Extended while the difference is below the double loop's floor.
    bool extended = plan.extendedBelow > 0;
    ExpComplex dx;
    int poll = kStepsPerPoll;
    RepeatTest repeats;
    RestartTrap trap;

    for (;;) {
        if (--poll == 0) {
            poll = kStepsPerPoll;
            if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
                return kStoppedPixel;
            }
        }
        if (!extended) {
            const HotChoice choice = bla && m > 0 ? ChooseHot(table, m, d2) : HotChoice{};
            double nr, ni, nerror;
            std::int64_t steps;
            const double d1 = std::fabs(dr) + std::fabs(di);
            if (choice.run != nullptr) {
                const BlaTable::Hot& run = *choice.run;
                nr = run.ar * dr - run.ai * di + (run.br * dcr - run.bi * dci);
                ni = run.ar * di + run.ai * dr + (run.br * dci + run.bi * dcr);
                nerror = RunError(*choice.bound, error, d1, c1);
                steps = choice.steps;
                ++f.runs;
            } else {
                ++f.steps;
                const double zr = Z[2 * m], zi = Z[2 * m + 1];
                nr = 2 * (zr * dr - zi * di) + (dr * dr - di * di) + dcr;
                ni = 2 * (zr * di + zi * dr) + 2 * dr * di + dci;
                nerror = PlainStepError(error, r2now, std::fabs(zr) + std::fabs(zi), d1, fixed);
                steps = 1;
            }
            const double nd2 = nr * nr + ni * ni;
            if (nd2 < floor2) {
                // Too small for doubles: this step again, extended.
                extended = true;
                dx = ExpComplex::From(dr, di);
                continue;
            }
            n += steps;
            m += steps;
            if (n >= limit) {
                return kCountNeverEscaped;
            }
            dr = nr;
            di = ni;
            d2 = nd2;
            error = nerror;
            const double zr = Z[2 * m] + dr, zi = Z[2 * m + 1] + di;
            const double r2 = zr * zr + zi * zi;
            r2now = r2;
            if (MaybeNear(r2, error)) {
                const Escape escape = EscapeOf(
                    orbit, m, r2, [&] { return ExpComplex::From(dr, di); }, error);
                if (escape != Escape::Inside) {
                    return escape == Escape::Escaped ? n : kUndecidedPixel;
                }
            }
            if ((plan.rebase && r2 < d2) || m == last) {
                if (!plan.rebase) {
                    return kOutlivedReference;
                }
                ++f.rebases;
                error = RestartError(error, zr, zi, dr, di);
                dr = zr;
                di = zi;
                d2 = r2;
                m = 0;
                if (d2 < floor2) {
                    extended = true;
                    dx = ExpComplex::From(dr, di);
                } else if (repeats.Back(false, dr, di, 0)) {
                    return kCountNeverEscaped;
                } else if (plan.extendedBelow > 0
                               ? trap.HeldExtended(plan, dc, ExpComplex::From(dr, di), n, limit, &f)
                               : trap.Held(plan, dcr, dci, dr, di, error, n, limit, &f)) {
                    f.trapped = true;
                    return kCountNeverEscaped;
                }
            }
            continue;
        }

        // Extended exponents: the same steps on a mantissa pair with one
        // exponent, left unnormalised between steps (see ScaledSum).
        ++f.extended;
        const ColdChoice choice = bla && m > 0 ? ChooseCold(table, m, dx) : ColdChoice{};
        std::int64_t steps;
        const double zr0 = Z[2 * m], zi0 = Z[2 * m + 1];
        if (choice.run != nullptr) {
            const BlaTable::Cold& run = *choice.run;
            dx = ScaledSum(run.a, dx, run.b, dc);
            steps = choice.steps;
        } else if (std::fabs(zr0) + std::fabs(zi0) > kNormalOrbit) {
            dx = ScaledStep(zr0, zi0, dx, dc);
            steps = 1;
        } else {
            // Z_m near 0 (or Z_0 itself): the square may be all there is.
            ExpComplex twoZ = orbit.At(m);
            twoZ.e += 1;
            dx = twoZ * dx + Sqr(dx) + dc;
            steps = 1;
        }
        n += steps;
        m += steps;
        if (n >= limit) {
            return kCountNeverEscaped;
        }
        const double zr1 = Z[2 * m], zi1 = Z[2 * m + 1];
        const bool large = LargeEnough(dx, floor2);
        if (m != last && !large && std::fabs(zr1) + std::fabs(zi1) > kNormalOrbit) {
            // |Z_m| far above |d|: no restart, and the escape test in
            // doubles (d itself may round to 0 there).
            const double r = zr1 + dx.Re(), i = zi1 + dx.Im();
            const Escape escape = EscapeOf(orbit, m, r * r + i * i, [&] { return dx; });
            if (escape != Escape::Inside) {
                return escape == Escape::Escaped ? n : kUndecidedPixel;
            }
            continue;
        }
        dx = ExpComplex::Normal(dx.re, dx.im, dx.e);
        const ExpComplex z = orbit.At(m) + dx;
        const ExpReal r2 = z.Norm();
        const Escape escape = EscapeOf(orbit, m, r2.ToDouble(), [&] { return dx; });
        if (escape != Escape::Inside) {
            return escape == Escape::Escaped ? n : kUndecidedPixel;
        }
        if ((plan.rebase && r2 < dx.Norm()) || m == last) {
            if (!plan.rebase) {
                return kOutlivedReference;
            }
            ++f.rebases;
            dx = z;
            m = 0;
            if (repeats.Back(true, dx.re, dx.im, dx.e)) {
                return kCountNeverEscaped;
            }
            if (trap.HeldExtended(plan, dc, dx, n, limit, &f)) {
                f.trapped = true;
                return kCountNeverEscaped;
            }
        }
        if (LargeEnough(dx, floor2)) {
            extended = false;
            dr = dx.Re();
            di = dx.Im();
            d2 = dr * dr + di * di;
            // The extended steps carry no bound: their nominal error.
            error = NominalError(orbit, dx).ToDouble();
            const double zr = Z[2 * m] + dr, zi = Z[2 * m + 1] + di;
            r2now = zr * zr + zi * zi;
        }
    }
}

}  // namespace quarvel::deep
