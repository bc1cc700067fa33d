/*
 * Settles single pixels in MPFR, without a reference orbit. RecomputedCount has CountAt iterate
 * the pixel at rising precision, and each Outcome carries beside its count whether rounding could
 * have decided it, which sends the pixel round again. OnBoundedRealSegment shows from c alone,
 * with no iteration, that a pixel on the real axis never escapes. Both build c afresh from the
 * scene's decimal texts, so a higher precision also gives a closer c.
 */
#include "deep/PixelRecompute.h"

#include "deep/EscapeTest.h"
#include "deep/MpReal.h"
#include "deep/PixelLoop.h"

namespace quarvel::deep {

namespace {

struct Outcome {
    std::int64_t count;
    bool close;  // some |z_n|^2 lay within the rounding's reach of 4
};

Outcome CountAt(const DeepView& view, int i, int j, std::int64_t limit, mpfr_prec_t bits,
                const std::atomic<bool>* stop) {
    const DeepScene& scene = view.scene;
    MpReal cr = DecimalToMp(scene.centreRe, bits), ci = DecimalToMp(scene.centreIm, bits);
    MpReal spacing = DecimalToMp(scene.extent, bits);
    mpfr_div_ui(spacing.get(), spacing.get(), static_cast<unsigned long>(scene.width), MPFR_RNDN);
    MpReal t(bits), a(bits), b(bits), zr(bits), zi(bits), gap(bits);
    // Half-integers below 2^31: exact in double.
    mpfr_mul_d(t.get(), spacing.get(), (i + 0.5) - 0.5 * scene.width, MPFR_RNDN);
    mpfr_add(cr.get(), cr.get(), t.get(), MPFR_RNDN);
    mpfr_mul_d(t.get(), spacing.get(), 0.5 * scene.height - (j + 0.5), MPFR_RNDN);
    mpfr_add(ci.get(), ci.get(), t.get(), MPFR_RNDN);
    // MPFR's exponent e puts a size in [2^(e-1), 2^e), so at 256 bits the test e < -128 means
    // |gap| < 2^-129.
    const long closeExponent = -static_cast<long>(bits / 2);
    bool close = false;
    for (std::int64_t n = 0; n < limit; ++n) {
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
            return {kStoppedPixel, false};
        }
        mpfr_sqr(a.get(), zr.get(), MPFR_RNDN);
        mpfr_sqr(b.get(), zi.get(), MPFR_RNDN);
        mpfr_add(t.get(), a.get(), b.get(), MPFR_RNDN);
        mpfr_sub_d(gap.get(), t.get(), kEscapeNorm, MPFR_RNDN);
        // Zero has no exponent to read, so it is tested first. The flag sticks: one near miss
        // makes the whole count doubtful, even if the orbit escapes clearly later.
        close = close || mpfr_zero_p(gap.get()) || mpfr_get_exp(gap.get()) < closeExponent;
        if (mpfr_sgn(gap.get()) > 0) {
            return {n, close};
        }
        // The product needs the old zr, so zi is updated first; zr then comes from the squares
        // already in a and b.
        mpfr_mul(t.get(), zr.get(), zi.get(), MPFR_RNDN);
        mpfr_mul_2ui(t.get(), t.get(), 1, MPFR_RNDN);
        mpfr_add(zi.get(), t.get(), ci.get(), MPFR_RNDN);
        mpfr_sub(zr.get(), a.get(), b.get(), MPFR_RNDN);
        mpfr_add(zr.get(), zr.get(), cr.get(), MPFR_RNDN);
    }
    return {kCountNeverEscaped, close};
}

}  // namespace

bool OnBoundedRealSegment(const DeepView& view, int i, int j) {
    const DeepScene& scene = view.scene;
    // Rows sample at j + 1/2, so only the middle row of an odd height meets the axis: height 5
    // gives j = 2.
    if (!mpfr_zero_p(view.im.get()) || 2 * j + 1 != scene.height) {
        return false;
    }
    // c = re + spacing u at 64 bits more than the view's, within 2^-bits
    // of the exact value (|c| < 8); for c in [-2, 1/4] the orbit never
    // leaves [-2, 2] (c <= z^2 + c <= 4 + c).
    const mpfr_prec_t bits = view.bits + 64;
    MpReal c = DecimalToMp(scene.centreRe, bits), t = DecimalToMp(scene.extent, bits);
    mpfr_div_ui(t.get(), t.get(), static_cast<unsigned long>(scene.width), MPFR_RNDN);
    mpfr_mul_d(t.get(), t.get(), (i + 0.5) - 0.5 * scene.width, MPFR_RNDN);
    mpfr_add(c.get(), c.get(), t.get(), MPFR_RNDN);
    // An exponent above this means a distance of at least 2^(4 - bits), 16 times the error bound
    // on c.
    const long margin = 4 - static_cast<long>(view.bits);
    mpfr_add_ui(t.get(), c.get(), 2, MPFR_RNDN);  // c + 2 > margin
    if (mpfr_sgn(t.get()) <= 0 || mpfr_get_exp(t.get()) <= margin) {
        return false;
    }
    mpfr_d_sub(t.get(), 0.25, c.get(), MPFR_RNDN);  // 1/4 - c > margin
    return mpfr_sgn(t.get()) > 0 && mpfr_get_exp(t.get()) > margin;
}

std::int64_t RecomputedCount(const DeepView& view, int i, int j, std::int64_t limit,
                             const std::atomic<bool>* stop) {
    Outcome outcome{kCountNeverEscaped, false};
    // At most three tries: a view of 100 bits gets 200, 400 and 800. If the last is still close,
    // its count stands.
    for (mpfr_prec_t bits = 2 * view.bits; bits <= 8 * view.bits; bits *= 2) {
        outcome = CountAt(view, i, j, limit, bits, stop);
        if (!outcome.close || outcome.count == kStoppedPixel) {
            break;
        }
    }
    return outcome.count;
}

}  // namespace quarvel::deep
