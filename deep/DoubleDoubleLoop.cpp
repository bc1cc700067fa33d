#include "deep/DoubleDoubleLoop.h"

#include <cmath>

#include "deep/MpReal.h"
#include "deep/PixelLoop.h"

namespace quarvel::deep {

namespace {

constexpr int kStepsPerPoll = 1024;

// The bounds, as the double loop's (PixelSteps.h) with u = 2^-53 replaced
// by the double-double operations' 2^-104: a step's roundings within
// 2^-98 b (2.5 a + b) + 2^-100 |dc~|_1 (a = |Z~|_1, b = |d~|_1, a few
// dozen operations each within 2^-104 of its terms), the orbit's values
// within 2^-105 |Z|_1 of the MPFR ones, which are within 2^(8-bits) of
// the exact orbit (RestartTrap.cpp); the offsets within 2^-105 |dc|_1 of
// their MPFR value, itself within 2^(4 - offset bits).
inline double StepError(double error, double r2, double a1, double d1, double fixed) {
    return (std::sqrt(r2) * (2 + 0x1p-40) + (error + (0x1p-104 * a1 + 0x1p-1000))) * error +
           (0x1p-98 * d1 * (2.5 * a1 + d1) + fixed);
}

// |z|^2 of a double-double z within this of 4 is left to the next tier.
inline double Window(double error) {
    const double e = error + 0x1p-100;
    return 0x1p-98 + 4.001 * e + e * e;
}

DoubleDouble ToDoubleDouble(mpfr_srcptr x, mpfr_prec_t bits) {
    MpReal rest(bits);
    const double hi = mpfr_get_d(x, MPFR_RNDN);
    mpfr_sub_d(rest.get(), x, hi, MPFR_RNDN);
    return {hi, mpfr_get_d(rest.get(), MPFR_RNDN)};
}

inline double Abs1(const DoubleDouble& re, const DoubleDouble& im) {
    return (std::fabs(re.hi) + std::fabs(im.hi)) * (1 + 0x1p-50);
}

}  // namespace

DoubleDoubleLoop::DoubleDoubleLoop(const DeepView& view, const ReferenceOrbit& orbit)
    : view_(view), orbit_(orbit) {}

bool DoubleDoubleLoop::Build(const std::atomic<bool>* stop) {
    bits_ = orbit_.Bits() + 64;
    MpReal zr(bits_), zi(bits_), sum(bits_), difference(bits_), product(bits_);
    const MpReal cr = orbit_.Re().At(bits_), ci = orbit_.Im().At(bits_);
    const std::int64_t last = orbit_.Last();
    std::vector<Complex> values;
    values.reserve(static_cast<std::size_t>(last + 1));
    values.push_back({});
    for (std::int64_t m = 0; m < last; ++m) {
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
            return false;
        }
        OrbitStep(zr, zi, cr, ci, sum, difference, product);
        values.push_back({ToDoubleDouble(zr.get(), bits_), ToDoubleDouble(zi.get(), bits_)});
    }
    values_ = std::move(values);
    return true;
}

// c - C for the pixel's exact c (the scene's texts) and the orbit's point,
// in MPFR at 128 bits more than the view's.
DoubleDoubleLoop::Complex DoubleDoubleLoop::Offset(int i, int j) const {
    const mpfr_prec_t bits = view_.bits + 128;
    const DeepScene& scene = view_.scene;
    MpReal re = DecimalToMp(scene.centreRe, bits), im = DecimalToMp(scene.centreIm, bits);
    MpReal spacing = DecimalToMp(scene.extent, bits), t(bits);
    mpfr_div_ui(spacing.get(), spacing.get(), static_cast<unsigned long>(scene.width), MPFR_RNDN);
    // Half-integers below 2^31: exact in double.
    mpfr_mul_d(t.get(), spacing.get(), (i + 0.5) - 0.5 * scene.width, MPFR_RNDN);
    mpfr_add(re.get(), re.get(), t.get(), MPFR_RNDN);
    mpfr_sub(re.get(), re.get(), orbit_.Re().get(), MPFR_RNDN);
    mpfr_mul_d(t.get(), spacing.get(), 0.5 * scene.height - (j + 0.5), MPFR_RNDN);
    mpfr_add(im.get(), im.get(), t.get(), MPFR_RNDN);
    mpfr_sub(im.get(), im.get(), orbit_.Im().get(), MPFR_RNDN);
    return {ToDoubleDouble(re.get(), bits), ToDoubleDouble(im.get(), bits)};
}

std::int64_t DoubleDoubleLoop::Count(int i, int j, const std::atomic<bool>* stop) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!built_) {
            if (!Build(stop)) {
                return kStoppedPixel;
            }
            built_ = true;
        }
    }
    using namespace dd;
    const Complex dc = Offset(i, j);
    const double c1 = Abs1(dc.re, dc.im);
    const double fixed = (0x1p-100 + 0x1p-105) * c1 +
                         std::ldexp(1.0, 4 - static_cast<int>(view_.bits + 128)) +
                         std::ldexp(1.0, 8 - static_cast<int>(bits_)) + 0x1p-1000;
    const std::int64_t last = static_cast<std::int64_t>(values_.size()) - 1;
    const std::int64_t limit = view_.scene.limit;
    Complex d;
    double error = 0, r2now = 0;
    std::int64_t n = 0, m = 0;
    int poll = kStepsPerPoll;
    for (;;) {
        if (--poll == 0) {
            poll = kStepsPerPoll;
            if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
                return kStoppedPixel;
            }
        }
        const Complex& Z = values_[static_cast<std::size_t>(m)];
        // 2 Z d + d^2 + dc.
        const DoubleDouble re = Add(Add(Twice(Sub(Mul(Z.re, d.re), Mul(Z.im, d.im))),
                                        Sub(Mul(d.re, d.re), Mul(d.im, d.im))),
                                    dc.re);
        const DoubleDouble im =
            Add(Add(Twice(Add(Mul(Z.re, d.im), Mul(Z.im, d.re))), Twice(Mul(d.re, d.im))), dc.im);
        error = StepError(error, r2now, Abs1(Z.re, Z.im), Abs1(d.re, d.im), fixed);
        d = {re, im};
        ++n;
        ++m;
        if (n >= limit) {
            return kCountNeverEscaped;
        }
        const Complex& Zm = values_[static_cast<std::size_t>(m)];
        const Complex z{Add(Zm.re, d.re), Add(Zm.im, d.im)};
        const double r2 = z.re.hi * z.re.hi + z.im.hi * z.im.hi;
        r2now = r2;
        if (r2 > 4 - 0x1p-30 - error * (4.01 + error)) {
            const DoubleDouble norm = Add(Mul(z.re, z.re), Mul(z.im, z.im));
            const DoubleDouble gap = Sub(norm, {4, 0});
            const double w = Window(error);
            if (gap.hi > w) {
                return n;
            }
            if (gap.hi >= -w) {
                return kUndecidedPixel;
            }
        }
        if (r2 < d.re.hi * d.re.hi + d.im.hi * d.im.hi || m == last) {
            // The restart's state z: its sum's rounding and Z_m's.
            error += 0x1p-103 * (2 * Abs1(z.re, z.im) + Abs1(d.re, d.im)) + 0x1p-1000;
            d = z;
            m = 0;
        }
    }
}

}  // namespace quarvel::deep
