/*
 * Spaces the extents of a zoom's frames geometrically, so that the same factor leads from each to
 * the next, by interpolating logarithms in MPFR between two checked decimal texts.
 */
#include "deep/ZoomExtents.h"

#include <stdexcept>

#include "deep/DeepScene.h"
#include "deep/MpReal.h"

namespace quarvel::deep {

namespace {

// Enough for 20 digits of an extent whose logarithm is near 10^6: the
// interpolated logarithm keeps 2^-256 of it.
constexpr mpfr_prec_t kZoomBits = 256;
constexpr int kExtentDigits = 20;

MpReal PositiveExtent(const std::string& text, const char* what) {
    if (!IsDecimalText(text)) {
        throw DeepSceneError(std::string(what) + " is not a decimal number: \"" +
                             text.substr(0, 40) + (text.size() > 40 ? "...\"" : "\""));
    }
    MpReal value = DecimalToMp(text, kZoomBits);
    // The caller takes the logarithm, which is finite only above zero.
    if (mpfr_sgn(value.get()) <= 0) {
        throw DeepSceneError(std::string(what) + " must be positive, not \"" + text.substr(0, 40) +
                             "\"");
    }
    return value;
}

}  // namespace

std::vector<std::string> ZoomExtents(const std::string& from, const std::string& to, int frames) {
    // A single frame would still get both ends, and a negative count would turn into a huge size
    // in reserve.
    if (frames < 2) {
        throw std::invalid_argument("a zoom has at least 2 frames");
    }
    const MpReal first = PositiveExtent(from, "--extent");
    const MpReal last = PositiveExtent(to, "--to-extent");
    // log E_k = log E0 + (k / (K - 1)) (log E1 - log E0).
    MpReal logFirst(kZoomBits), span(kZoomBits), t(kZoomBits), value(kZoomBits);
    mpfr_log(logFirst.get(), first.get(), MPFR_RNDN);
    mpfr_log(span.get(), last.get(), MPFR_RNDN);
    mpfr_sub(span.get(), span.get(), logFirst.get(), MPFR_RNDN);
    std::vector<std::string> extents;
    extents.reserve(static_cast<std::size_t>(frames));
    // The ends stay the caller's own text, so digits beyond kExtentDigits survive.
    extents.push_back(from);
    for (int k = 1; k < frames - 1; ++k) {
        // From 4 to 0.04 in 3 frames, k = 1 gives t = 1/2 and exp(log 4 + (log 0.04 - log 4) / 2)
        // = 0.4. Starting from k each time keeps rounding from building up.
        mpfr_set_ui(t.get(), static_cast<unsigned long>(k), MPFR_RNDN);
        mpfr_div_ui(t.get(), t.get(), static_cast<unsigned long>(frames - 1), MPFR_RNDN);
        mpfr_mul(value.get(), t.get(), span.get(), MPFR_RNDN);
        mpfr_add(value.get(), value.get(), logFirst.get(), MPFR_RNDN);
        mpfr_exp(value.get(), value.get(), MPFR_RNDN);
        extents.push_back(MpToDecimal(value, kExtentDigits));
    }
    extents.push_back(to);
    return extents;
}

}  // namespace quarvel::deep
