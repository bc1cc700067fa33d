#include "deep/RestartTrap.h"

#include <algorithm>
#include <cmath>

#include "deep/BlaTable.h"
#include "plotting/reference/EscapeBounds.h"

namespace quarvel::deep {

// The bounds. Write u = 2^-53, Z~_m for the stored doubles of the orbit,
// Z_m for its values in MPFR (Z_0 = 0), and c = C + dc for the pixel's
// exact point, the loop's offset dc~ within 2^-51 |dc~|_1 + plan.dcError
// of dc (written dcError below). A disc
// B(delta, r) holds the exact difference d = z - Z_m of every orbit the
// ball follows. One step:
//   d' = z^2 + c - Z_{m+1} = 2 Z_m d + d^2 + dc + tau_m,
// where tau_m = Z_m^2 + C - Z_{m+1} is the rounding of the MPFR step: seven
// operations at `bits` bits on values below 10 (|Z_m| <= 2 before the
// orbit's end, |C| <= 6), so |tau_m| < 2^7 2^-bits. With Z_m = Z~_m + eta_m,
// |eta_m| <= u |Z~_m|_1 + 2^-1074 (mpfr_get_d to nearest, subnormals
// included), and d = delta + e, |e| <= r:
//   d' = [2 Z~ delta + delta^2 + dc~] + 2 (Z~ + delta) e + e^2
//        + 2 eta (delta + e) + (dc - dc~) + tau.
// The bracket is the centre's step, the loop's own expressions, which
// round it within 4u (2 |Z~|_1 |delta|_1 + |delta|_1^2 + |dc~|_1) (four
// roundings deep, summed over both parts; 5u below). So the disc of radius
//   r' = 2 |Z~ + delta| r + r^2 + 2 (u |Z~|_1 + 2^-1074)(|delta|_1 + r)
//        + 5u (2 |Z~|_1 |delta|_1 + |delta|_1^2 + |dc~|_1) + dcError + 2^(8-bits)
// around the new centre holds d'. Each term is computed from at most a
// dozen roundings, none of them of a difference of like terms, so the
// computed sum is within 20u below the exact one; kUp lifts it above.
// Below the normal doubles a rounding may lose 2^-1075 outright instead:
// 32 of 2^-1074 cover the few dozen of one step.
// Then z = Z_{m+1} + d' lies within |q| + u |q|_1 + r' + eta_{m+1} of the
// origin, q the rounded Z~_{m+1} + delta': while that stays at most 2 no
// orbit of the ball escapes. A restart (by the loop's rule, on the centre)
// changes only the form: z = 0 + d'', d'' within r' + eta + u |q|_1 of q.
//
// The period run (PeriodRun::For) bounds the same steps from m = 1 to the
// orbit's end at once. With the exact coefficients A_k = prod 2 Z_j and
// B_k = sum prod 2 Z_j (j from the next step on), the linear part
// L_k = A_k d_1 + B_k dc and the rest E_k = d_k - L_k (E_1 = 0):
//   E_{k+1} = 2 Z_k E_k + d_k^2 + tau_k,
// so |E_{k+1}| <= 2 |Z_k| |E_k| + (|L_k| + |E_k|)^2 + tau, |L_k| bounded
// from |d_1| <= reach and |dc| <= largestOffset + dcError; and
// |z_k| <= |Z_k| + |L_k| + |E_k| must stay at most 2. The doubles A~, B~
// follow A~' = [2 Z~ A~], B~' = [2 Z~ B~ + 1], so
//   |A' - A~'| <= 2 |Z| |A - A~| + 2 eta |A~| + 8u |Z~|_1 |A~|_1,
// and B the same with 8u (|Z~|_1 |B~|_1 + 1). A ball B(delta_1, r_1) with
// |delta_1| + r_1 <= reach then goes to the centre [A~ delta_1 + B~ dc~]
// (within 5u (|A~|_1 |delta_1|_1 + |B~|_1 |dc~|_1)) and the radius
//   (|A~| + aError) r_1 + aError |delta_1| + (|B~| + bError) dcError
//   + bError |dc~| + remainder + that rounding.
//
// The trap: if after k steps the disc B(h1, r1) holding the images of
// B(h, R) lies inside B(h, R), then f_c^k maps B(h, R) into itself, so
// the orbit of every point of it stays, step after step, within discs
// inside |z| <= 2: it never escapes.
//
// What the loop knows of the pixel is its state w and a bound on its
// error (PixelSteps.h), and B(h, R) holds the disc of that radius around
// w. Views deeper than doubles reach carry no such bound in their
// extended steps: there B(h, R) holds the disc of radius 2^-20 |w|, far
// above the loop's roundings (2^-50) and its runs' error (2^-40 relative
// per step, BlaTable::kEpsilon), which in an attracting cycle do not pile
// up.

namespace {

constexpr double kU = 0x1p-53;
constexpr double kUp = 1 + 0x1p-44;
constexpr double kLeastDouble = 0x1p-1074;

inline double Abs1(double re, double im) {
    return std::fabs(re) + std::fabs(im);
}

// A try is made where it should hold. The restarts' states (or every
// q-th of them, for a cycle of q restarts) close in on a point h, each
// move u1 = w - w_{-q} a factor L < kMostContraction of the one before,
// u0, as near an attracting cycle; h = w + lambda u1 / (1 - lambda),
// lambda = u1 / u0 (Aitken's step). The ball around h must hold w, so its
// radius is kWide |h - w|, and at least kLeastRadius |w| (the loop's
// errors, above); its image is about L (1 + R / |h|) R in size (the map's
// curvature is on the scale of |h|, the distance to the critical point),
// and a try is made once that leaves half the room, L (1 + R / |h|) <=
// (1 + L) / 2, and the move is below kNear |w| (a cheap first look).
// Each failure doubles the wait before the next: near a parabolic point
// the states settle and are never held.
constexpr double kMostContraction = 0.98;
constexpr double kNear = 0.25;
constexpr double kWide = 1.5;
constexpr double kLeastRadius = 0x1p-20;
constexpr std::int64_t kTryShare = 4;
// How far the period run reaches, in largest offsets: as far as the
// differences at m = 1 of the pixels that take it (|w|^2 + |dc|, w the
// restart's state, about |dc| or less), no further, as its remainder grows
// with the square of its reach.
constexpr double kPeriodReach = 64;
// At most this many restarts between looks at an orbit that does not close in.
constexpr std::int64_t kMostCalm = 7;

}  // namespace

std::optional<PeriodRun> PeriodRun::For(const PixelPlan& plan, double reach, double largestOffset) {
    const double* Z = plan.orbit->Values();
    const std::int64_t end = plan.orbit->Last();
    const double tau =
        std::max(std::ldexp(1.0, 8 - static_cast<int>(plan.orbit->Bits())), kLeastDouble);
    // The doubles' comfortable range: squares and products neither vanish
    // nor overflow.
    constexpr double kSmallest = 0x1p-400, kLargest = 0x1p400;
    if (end < 2 || !(reach >= kSmallest && reach <= 1) || !(largestOffset <= 1)) {
        return std::nullopt;
    }
    PeriodRun run;
    run.end = end;
    run.reach = reach;
    run.largestOffset = largestOffset;
    const double dcMost = largestOffset + plan.dcError;
    double e = 0;
    for (std::int64_t k = 1; k < end; ++k) {
        const double zr = Z[2 * k], zi = Z[2 * k + 1];
        const double z1 = Abs1(zr, zi);
        const double eta = kU * z1 + kLeastDouble;
        const double zAbs = kUp * std::sqrt(zr * zr + zi * zi) + eta;  // >= |Z_k|
        const double lin =
            kUp * ((run.aAbs + run.aError) * reach + (run.bAbs + run.bError) * dcMost);
        if (!(zAbs + lin + e <= kEscapeRadius)) {
            return std::nullopt;
        }
        e = kUp * (2 * zAbs * e + (lin + e) * (lin + e) + tau + 32 * kLeastDouble);
        const double a1 = Abs1(run.ar, run.ai), b1 = Abs1(run.br, run.bi);
        run.aError = kUp * (2 * zAbs * run.aError + 2 * eta * run.aAbs + 8 * kU * z1 * a1 +
                            32 * kLeastDouble);
        run.bError = kUp * (2 * zAbs * run.bError + 2 * eta * run.bAbs + 8 * kU * (z1 * b1 + 1) +
                            32 * kLeastDouble);
        const double ar = 2 * (zr * run.ar - zi * run.ai), ai = 2 * (zr * run.ai + zi * run.ar);
        const double br = 2 * (zr * run.br - zi * run.bi) + 1, bi = 2 * (zr * run.bi + zi * run.br);
        run.ar = ar;
        run.ai = ai;
        run.br = br;
        run.bi = bi;
        run.aAbs = kUp * std::sqrt(ar * ar + ai * ai);
        run.bAbs = kUp * std::sqrt(br * br + bi * bi);
        if (!(run.aAbs <= kLargest && run.bAbs <= kLargest)) {
            return std::nullopt;
        }
    }
    run.remainder = e;
    return run;
}

void TrapSetup::Prepare(PixelPlan& plan, const DeepView& view, ExpReal shift) {
    const ExpReal dcError = OffsetError(view, LargestOffset(view) + shift);
    plan.dcError = OffsetError(view, shift).ToDouble();  // beyond the offsets' own
    const ExpReal largest = (LargestOffset(view) + shift) * ExpReal::From(1 + 0x1p-40);
    const BlaTable& table = *plan.table;
    const std::int64_t end = plan.orbit->Last();
    // The run reaches no further than the table's prefix run to the orbit's
    // end, which pixels inside the minibrot take.
    const bool runs = plan.useBla && end >= 2 && end <= table.PrefixEnd();
    if (plan.extendedBelow > 0) {
        plan.dcErrorExtended = dcError;
        if (runs && table.PrefixCold()[end].r2.m > 0) {
            periodExtended_ = ExtendedPeriodRun::For(
                plan, Min(Sqrt(table.PrefixCold()[end].r2), largest * ExpReal::From(kPeriodReach)),
                largest);
        }
    } else {
        if (runs && table.PrefixHot()[end].r2 > 0) {
            period_ = PeriodRun::For(
                plan,
                std::min(std::sqrt(table.PrefixHot()[end].r2), kPeriodReach * largest.ToDouble()),
                largest.ToDouble());
        }
    }
    plan.period = period_ ? &*period_ : nullptr;
    plan.periodExtended = periodExtended_ ? &*periodExtended_ : nullptr;
}

std::optional<TrapBall> EncloseRestarts(const PixelPlan& plan, double dcr, double dci,
                                        const TrapBall& from, int restarts, std::int64_t mostSteps,
                                        std::int64_t* steps) {
    const double* Z = plan.orbit->Values();
    const std::int64_t last = plan.orbit->Last();
    const double tau =
        std::max(std::ldexp(1.0, 8 - static_cast<int>(plan.orbit->Bits())), kLeastDouble);
    const double dc1 = Abs1(dcr, dci);
    // The offset's error: its own rounding and the plan's.
    const double offsetError = 0x1p-51 * dc1 + plan.dcError;
    const double fixedError = 5 * kU * dc1 + offsetError + tau + 32 * kLeastDouble;
    double dr = from.re, di = from.im, r = from.radius;
    // |Z~_m + delta| as the doubles give it: the stretch of the next step.
    double size = std::sqrt(dr * dr + di * di);
    if (!(kUp * size + r <= kEscapeRadius)) {
        return std::nullopt;
    }
    std::int64_t m = 0;
    int done = 0;
    const PeriodRun* period = plan.period;
    const bool jumps = period != nullptr && period->end == last &&
                       kUp * std::sqrt(dcr * dcr + dci * dci) <= period->largestOffset;
    for (std::int64_t step = 0; step < mostSteps; ++step) {
        const double d1 = Abs1(dr, di);
        if (m == 1 && jumps && kUp * std::sqrt(dr * dr + di * di) + r <= period->reach) {
            // The whole period at once.
            const PeriodRun& p = *period;
            const double nr = p.ar * dr - p.ai * di + (p.br * dcr - p.bi * dci);
            const double ni = p.ar * di + p.ai * dr + (p.br * dci + p.bi * dcr);
            r = kUp *
                ((p.aAbs + p.aError) * r + p.aError * d1 + (p.bAbs + p.bError) * offsetError +
                 p.bError * dc1 + p.remainder +
                 5 * kU * (Abs1(p.ar, p.ai) * d1 + Abs1(p.br, p.bi) * dc1) + 32 * kLeastDouble);
            dr = nr;
            di = ni;
            m = last;
            step += last - 2;
        } else {
            const double zr = Z[2 * m], zi = Z[2 * m + 1];
            const double z1 = Abs1(zr, zi);
            const double stretch = 2 * size + r;
            const double radius = kUp * (stretch * r + 2 * (kU * z1 + kLeastDouble) * (d1 + r) +
                                         5 * kU * (2 * z1 * d1 + d1 * d1) + fixedError);
            const double nr = 2 * (zr * dr - zi * di) + (dr * dr - di * di) + dcr;
            const double ni = 2 * (zr * di + zi * dr) + 2 * dr * di + dci;
            ++m;
            dr = nr;
            di = ni;
            r = radius;
        }
        const double Zr = Z[2 * m], Zi = Z[2 * m + 1];
        const double eta = kU * Abs1(Zr, Zi) + kLeastDouble;
        const double qr = Zr + dr, qi = Zi + di;
        const double q2 = qr * qr + qi * qi;
        const double sumError = kU * Abs1(qr, qi);
        size = std::sqrt(q2);
        if (!(kUp * size + sumError + r + eta <= kEscapeRadius)) {
            return std::nullopt;
        }
        if (q2 < dr * dr + di * di || m == last) {
            dr = qr;
            di = qi;
            r = kUp * (r + eta + sumError);
            m = 0;
            if (++done == restarts) {
                if (steps != nullptr) {
                    *steps = step + 1;
                }
                return TrapBall{dr, di, r};
            }
        }
    }
    return std::nullopt;
}

RestartTrap::Choice RestartTrap::Choose(double wr, double wi, std::int64_t e) {
    const std::int64_t restart = restarts_;  // Keep counts it
    auto kept = [&](int back) {
        const auto slot = static_cast<std::size_t>((restart - back) & (kKept - 1));
        if (keptE_[slot] == e) {
            return std::pair{keptRe_[slot], keptIm_[slot]};
        }
        // In the units of the present state (extended exponents only).
        return std::pair{Scale(keptRe_[slot], keptE_[slot] - e),
                         Scale(keptIm_[slot], keptE_[slot] - e)};
    };
    const double size2 = wr * wr + wi * wi;
    Choice choice;
    // Whether some q closes in; where none does (an orbit that wanders
    // among restarts, outside), the next looks come less and less often.
    bool closing = false;
    const bool look = restart >= nextTry_ && restart >= nextLook_;
    for (int q = 1; look && 2 * q <= kKept && 2 * q <= restart; ++q) {
        const auto [pr, pi] = kept(q);
        // The last move u1 and the one before u0; lambda = u1 / u0.
        const double u1r = wr - pr, u1i = wi - pi;
        const double u11 = u1r * u1r + u1i * u1i;
        const auto [qr, qi] = kept(2 * q);
        const double u0r = pr - qr, u0i = pi - qi;
        const double u00 = u0r * u0r + u0i * u0i;
        if (!(u11 < kMostContraction * kMostContraction * u00)) {
            continue;  // not closing in with this period
        }
        closing = true;
        if (!(u11 <= kNear * kNear * size2)) {
            break;  // closing in, not near enough yet (cheap to see)
        }
        // h = w + lambda u1 / (1 - lambda) = w + u1^2 / (u0 - u1).
        const double sr = u1r * u1r - u1i * u1i, si = 2 * u1r * u1i;
        const double nr = u0r - u1r, ni = u0i - u1i, nn = nr * nr + ni * ni;
        if (!(nn > 0)) {
            break;
        }
        const double hr = wr + (sr * nr + si * ni) / nn, hi = wi + (si * nr - sr * ni) / nn;
        const double radius = kWide * u11 / std::sqrt(nn) + kLeastRadius * std::sqrt(size2);
        const double L = std::sqrt(u11 / u00);
        if (L * (1 + radius / std::sqrt(hr * hr + hi * hi)) <= 0.5 * (1 + L)) {
            choice = {q, {hr, hi, radius}};
        }
        break;
    }
    if (look) {
        calm_ = closing ? 0 : std::min(2 * calm_ + 1, kMostCalm);
        nextLook_ = restart + 1 + calm_;
    }
    Keep(wr, wi, e);
    return choice;
}

void RestartTrap::Failed() {
    ++failures_;
    nextTry_ = restarts_ + (std::int64_t{1} << std::min(failures_, 30));
}

bool RestartTrap::Try(const PixelPlan& plan, double dcr, double dci, double wr, double wi,
                      double error, std::int64_t n, std::int64_t limit, PixelFacts* facts) {
    const Choice choice = Choose(wr, wi, 0);
    if (choice.back == 0) {
        return false;
    }
    const TrapBall& ball = choice.ball;
    if (facts != nullptr) {
        ++facts->trapTries;
    }
    // The exact state, within the loop's error bound of w, must lie in the
    // ball.
    const double er = wr - ball.re, ei = wi - ball.im;
    const double away = kUp * std::sqrt(er * er + ei * ei) + kU * Abs1(er, ei);
    const std::optional<TrapBall> image =
        away + kUp * error <= ball.radius
            ? EncloseRestarts(plan, dcr, dci, ball, choice.back, (limit - n) / kTryShare)
            : std::nullopt;
    if (image) {
        const double er = image->re - ball.re, ei = image->im - ball.im;
        const double apart = kUp * std::sqrt(er * er + ei * ei) + kU * Abs1(er, ei);
        if (apart + image->radius <= ball.radius) {
            return true;
        }
    }
    Failed();
    return false;
}

// Views deeper than doubles reach: the same bounds on mantissas with
// exponents of their own. Each operation of ExpReal and ExpComplex rounds
// its mantissas once, as a double operation does, and loses nothing to
// underflow but terms below 2^-1100 of the sum they are added to; so the
// bounds above hold with the same factors and no 2^-1074 terms.

namespace {

ExpReal Abs1(const ExpComplex& x) {
    return ExpReal::Normal(std::fabs(x.re) + std::fabs(x.im), x.e);
}

ExpReal Up(ExpReal x) {
    return x * ExpReal::From(kUp);
}

ExpReal U(double k) {
    return ExpReal::From(k * kU);
}

// a <= b, for finite values only.
bool AtMost(ExpReal a, ExpReal b) {
    return std::isfinite(a.m) && std::isfinite(b.m) && !(b < a);
}

ExpReal Tau(const PixelPlan& plan) {
    return ExpReal::Normal(0.5, 9 - static_cast<std::int64_t>(plan.orbit->Bits()));
}

const ExpReal kEscape = ExpReal::From(kEscapeRadius);

}  // namespace

std::optional<ExtendedPeriodRun> ExtendedPeriodRun::For(const PixelPlan& plan, ExpReal reach,
                                                        ExpReal largestOffset) {
    const std::int64_t end = plan.orbit->Last();
    if (end < 2 || !(reach.m > 0) || !std::isfinite(reach.m) || !std::isfinite(largestOffset.m)) {
        return std::nullopt;
    }
    const ExpReal tau = Tau(plan), two = ExpReal::From(2), one = ExpReal::From(1);
    ExtendedPeriodRun run;
    run.end = end;
    run.reach = reach;
    run.largestOffset = largestOffset;
    const ExpReal dcMost = largestOffset + plan.dcErrorExtended;
    ExpReal e;
    for (std::int64_t k = 1; k < end; ++k) {
        const ExpComplex z = plan.orbit->At(k);
        const ExpReal z1 = Abs1(z);
        const ExpReal eta = U(1) * z1;
        const ExpReal zAbs = Up(z.Abs()) + eta;
        const ExpReal lin = Up((run.aAbs + run.aError) * reach + (run.bAbs + run.bError) * dcMost);
        if (!AtMost(zAbs + lin + e, kEscape)) {
            return std::nullopt;
        }
        e = Up(two * zAbs * e + (lin + e) * (lin + e) + tau);
        run.aError = Up(two * zAbs * run.aError + two * eta * run.aAbs + U(8) * z1 * Abs1(run.a));
        run.bError =
            Up(two * zAbs * run.bError + two * eta * run.bAbs + U(8) * (z1 * Abs1(run.b) + one));
        ExpComplex twoZ = z;
        twoZ.e += 1;
        run.a = twoZ * run.a;
        run.b = twoZ * run.b + ExpComplex::From(1, 0);
        run.aAbs = Up(run.a.Abs());
        run.bAbs = Up(run.b.Abs());
        if (!std::isfinite(run.aAbs.m) || !std::isfinite(run.bAbs.m) || !std::isfinite(e.m)) {
            return std::nullopt;
        }
    }
    run.remainder = e;
    return run;
}

std::optional<ExtendedBall> EncloseRestartsExtended(const PixelPlan& plan, const ExpComplex& dc,
                                                    const ExtendedBall& from, int restarts) {
    const ExtendedPeriodRun* p = plan.periodExtended;
    const std::int64_t last = plan.orbit->Last();
    if (p == nullptr || p->end != last || !AtMost(Up(dc.Abs()), p->largestOffset)) {
        return std::nullopt;
    }
    const ExpReal tau = Tau(plan), two = ExpReal::From(2);
    const ExpReal dc1 = Abs1(dc);
    const ExpComplex Zend = plan.orbit->At(last);
    const ExpReal etaEnd = U(1) * Abs1(Zend);
    ExpComplex centre = from.centre;
    ExpReal r = from.radius;
    if (!AtMost(Up(centre.Abs()) + r, kEscape)) {
        return std::nullopt;
    }
    for (int done = 0; done < restarts; ++done) {
        // From the restart (Z_0 = 0) to m = 1: d_1 = z^2 + dc.
        const ExpReal c1 = Abs1(centre);
        const ExpComplex d1 = Sqr(centre) + dc;
        const ExpReal r1 =
            Up((two * centre.Abs() + r) * r + U(5) * (c1 * c1 + dc1) + plan.dcErrorExtended + tau);
        if (!AtMost(Up(d1.Abs()) + r1, p->reach)) {
            return std::nullopt;
        }
        // Then the whole period.
        const ExpReal d11 = Abs1(d1);
        const ExpComplex dEnd = p->a * d1 + p->b * dc;
        const ExpReal rEnd = Up((p->aAbs + p->aError) * r1 + p->aError * d11 +
                                (p->bAbs + p->bError) * plan.dcErrorExtended + p->bError * dc1 +
                                p->remainder + U(5) * (Abs1(p->a) * d11 + Abs1(p->b) * dc1));
        // At the orbit's end, where the centre restarts.
        const ExpComplex z = Zend + dEnd;
        const ExpReal sumError = U(1) * Abs1(z);
        if (!AtMost(Up(z.Abs()) + sumError + rEnd + etaEnd, kEscape)) {
            return std::nullopt;
        }
        centre = z;
        r = Up(rEnd + etaEnd + sumError);
    }
    return ExtendedBall{centre, r};
}

bool RestartTrap::HeldExtended(const PixelPlan& plan, const ExpComplex& dc, const ExpComplex& w,
                               std::int64_t n, std::int64_t limit, PixelFacts* facts) {
    if (plan.periodExtended == nullptr || w.IsZero()) {
        return false;
    }
    const Choice choice = Choose(w.re, w.im, w.e);
    // Only the period run serves here: a try costs about a restart, and
    // one that cannot pay off before the limit is not made.
    if (choice.back == 0 || (limit - n) / kTryShare < choice.back * plan.orbit->Last()) {
        return false;
    }
    if (facts != nullptr) {
        ++facts->trapTries;
    }
    const ExtendedBall ball{ExpComplex::Normal(choice.ball.re, choice.ball.im, w.e),
                            ExpReal::Normal(choice.ball.radius, w.e)};
    // The state itself, with kLeastRadius of its size, must lie in the ball.
    const ExpComplex away = w + (-ball.centre);
    if (AtMost(Up(away.Abs()) + U(1) * Abs1(away) + ExpReal::From(kLeastRadius) * w.Abs(),
               ball.radius)) {
        if (const auto image = EncloseRestartsExtended(plan, dc, ball, choice.back)) {
            const ExpComplex apart = image->centre + (-ball.centre);
            if (AtMost(Up(apart.Abs()) + U(1) * Abs1(apart) + image->radius, ball.radius)) {
                return true;
            }
        }
    }
    Failed();
    return false;
}

}  // namespace quarvel::deep
