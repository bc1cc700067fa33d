#include "Oracle.h"

#include <thread>
#include <vector>

#include "deep/MpReal.h"

namespace quarvel::deep::testing {

namespace {

struct OracleView {
    mpfr_prec_t bits;
    MpReal re, im, spacing;
    int width, height;
    std::int64_t limit;

    OracleView(const DeepScene& scene, mpfr_prec_t wanted)
        : bits(wanted != 0 ? wanted : 2 * ParseDeepScene(scene).bits),
          re(DecimalToMp(scene.centreRe, bits)),
          im(DecimalToMp(scene.centreIm, bits)),
          spacing(DecimalToMp(scene.extent, bits)),
          width(scene.width),
          height(scene.height),
          limit(scene.limit) {
        mpfr_div_ui(spacing.get(), spacing.get(), static_cast<unsigned long>(width), MPFR_RNDN);
    }

    std::int32_t Count(int i, int j) const {
        MpReal cr(bits), ci(bits);
        // c = centre + spacing (i + 1/2 - W/2, H/2 - j - 1/2); the factors
        // are half-integers, exact in double.
        mpfr_mul_d(cr.get(), spacing.get(), (i + 0.5) - 0.5 * width, MPFR_RNDN);
        mpfr_add(cr.get(), cr.get(), re.get(), MPFR_RNDN);
        mpfr_mul_d(ci.get(), spacing.get(), 0.5 * height - (j + 0.5), MPFR_RNDN);
        mpfr_add(ci.get(), ci.get(), im.get(), MPFR_RNDN);
        return DirectCount(cr, ci, limit);
    }
};

}  // namespace

std::int32_t DirectCount(const MpReal& cr, const MpReal& ci, std::int64_t limit) {
    const mpfr_prec_t bits = cr.Bits();
    MpReal zr(bits), zi(bits), a(bits), b(bits), t(bits);
    for (std::int64_t n = 0; n < limit; ++n) {
        mpfr_sqr(a.get(), zr.get(), MPFR_RNDN);
        mpfr_sqr(b.get(), zi.get(), MPFR_RNDN);
        mpfr_add(t.get(), a.get(), b.get(), MPFR_RNDN);
        if (mpfr_cmp_ui(t.get(), 4) > 0) {
            return static_cast<std::int32_t>(n);
        }
        mpfr_mul(t.get(), zr.get(), zi.get(), MPFR_RNDN);
        mpfr_mul_2ui(t.get(), t.get(), 1, MPFR_RNDN);
        mpfr_add(zi.get(), t.get(), ci.get(), MPFR_RNDN);
        mpfr_sub(zr.get(), a.get(), b.get(), MPFR_RNDN);
        mpfr_add(zr.get(), zr.get(), cr.get(), MPFR_RNDN);
    }
    return -1;
}

void OracleCounts(const DeepScene& scene, std::span<std::int32_t> counts, int threads,
                  mpfr_prec_t bits) {
    const OracleView view(scene, bits);
    std::atomic<int> next{0};
    auto work = [&] {
        for (;;) {
            const int k = next.fetch_add(1);
            if (k >= scene.width * scene.height) {
                return;
            }
            counts[static_cast<std::size_t>(k)] = view.Count(k % scene.width, k / scene.width);
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) {
        pool.emplace_back(work);
    }
    work();
    for (std::thread& thread : pool) {
        thread.join();
    }
}

std::int32_t OracleCount(const DeepScene& scene, int i, int j, mpfr_prec_t bits) {
    return OracleView(scene, bits).Count(i, j);
}

}  // namespace quarvel::deep::testing
