#include "deep/DeepScene.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "runtime/core/Concat.h"

namespace quarvel::deep {

namespace {

void CheckDecimal(const std::string& text, const char* what) {
    if (!IsDecimalText(text)) {
        throw DeepSceneError(Concat({what, " is not a decimal number: \"", text.substr(0, 40),
                                     text.size() > 40 ? "...\"" : "\""}));
    }
}

ExpReal ToExp(const MpReal& x) {
    if (mpfr_zero_p(x.get())) {
        return {};
    }
    long e = 0;
    const double m = mpfr_get_d_2exp(&e, x.get(), MPFR_RNDN);
    return ExpReal::Normal(m, e);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Whether every digit of the mantissa is 0.
bool IsZero(std::string_view text) {
    for (const char c : text) {
        if (c == 'e' || c == 'E') {
            break;
        }
        if (c >= '1' && c <= '9') {
            return false;
        }
    }
    return true;
}

// |text| against lead x 10^power (lead 1 to 9), read from the digits
// themselves, so that no value is too large or too small to compare and
// nothing is rounded: -1 below, 0 equal, 1 above. Text must satisfy
// IsDecimalText.
int CompareMagnitude(std::string_view text, int lead, long long power) {
    std::size_t i = (text[0] == '+' || text[0] == '-') ? 1 : 0;
    std::size_t integerDigits = 0;
    for (std::size_t k = i; k < text.size() && IsDigit(text[k]); ++k) {
        ++integerDigits;
    }
    // The first digit that is not 0, its power of ten before the exponent,
    // and whether a digit after it is not 0 either.
    char first = 0;
    long long order = 0;
    bool more = false;
    std::size_t position = 0;  // of the digit among all mantissa digits
    for (; i < text.size() && (IsDigit(text[i]) || text[i] == '.'); ++i) {
        if (text[i] == '.') {
            continue;
        }
        if (first == 0 && text[i] != '0') {
            first = text[i];
            order = static_cast<long long>(integerDigits) - 1 - static_cast<long long>(position);
        } else if (first != 0 && text[i] != '0') {
            more = true;
        }
        ++position;
    }
    if (first == 0) {
        return -1;  // zero
    }
    if (i < text.size()) {  // the exponent; beyond 10^15 it only says "far"
        ++i;
        const bool negative = text[i] == '-';
        if (text[i] == '+' || text[i] == '-') {
            ++i;
        }
        long long exponent = 0;
        for (; i < text.size(); ++i) {
            exponent = std::min(exponent * 10 + (text[i] - '0'), 1000000000000000LL);
        }
        order += negative ? -exponent : exponent;
    }
    if (order != power) {
        return order < power ? -1 : 1;
    }
    if (first - '0' != lead) {
        return first - '0' < lead ? -1 : 1;
    }
    return more ? 1 : 0;
}

}  // namespace

mpfr_prec_t BitsFor(ExpReal spacing) {
    // spacing = m 2^e with 0.5 <= m < 1: -log2(spacing) <= -e + 1.
    const std::int64_t bits = -spacing.e + 1 + 64;
    return static_cast<mpfr_prec_t>(std::max<std::int64_t>(bits, 128));
}

void CheckPlace(const std::string& centreRe, const std::string& centreIm,
                const std::string& extent) {
    CheckDecimal(extent, "the extent");
    if (extent[0] == '-' || IsZero(extent)) {
        throw DeepSceneError("the extent must be positive");
    }
    if (CompareMagnitude(extent, 1, -100000) < 0 || CompareMagnitude(extent, 1, 2) > 0) {
        throw DeepSceneError("the extent must lie between 1e-100000 and 100");
    }
    CheckDecimal(centreRe, "the centre's real part");
    CheckDecimal(centreIm, "the centre's imaginary part");
    if (CompareMagnitude(centreRe, 4, 0) > 0 || CompareMagnitude(centreIm, 4, 0) > 0) {
        throw DeepSceneError("the centre must lie within 4 of the origin in each part");
    }
}

DeepView ParseDeepScene(const DeepScene& scene) {
    if (scene.width < 1 || scene.height < 1) {
        throw DeepSceneError("the size must be at least 1 x 1 pixels");
    }
    if (static_cast<std::int64_t>(scene.width) * scene.height > kMaxDeepPixels) {
        throw DeepSceneError("the size has more than 2^31 pixels");
    }
    if (scene.limit < 1) {
        throw DeepSceneError("the iteration limit must be at least 1");
    }
    CheckPlace(scene.centreRe, scene.centreIm, scene.extent);
    DeepView view;
    view.scene = scene;
    // In range by the texts: none of the conversions below can overflow.
    view.extent = ToExp(DecimalToMp(scene.extent, 64));
    view.spacing = view.extent / ExpReal::From(static_cast<double>(scene.width));
    view.bits = BitsFor(view.spacing);
    view.re = DecimalToMp(scene.centreRe, view.bits);
    view.im = DecimalToMp(scene.centreIm, view.bits);
    return view;
}

ExpComplex PixelOffset(const DeepView& view, int i, int j) {
    // Both factors are exact in double: half-integers below 2^31.
    const double u = (static_cast<double>(i) + 0.5) - 0.5 * view.scene.width;
    const double v = 0.5 * view.scene.height - (static_cast<double>(j) + 0.5);
    return ExpComplex::Normal(u * view.spacing.m, v * view.spacing.m, view.spacing.e);
}

ExpReal LargestOffset(const DeepView& view) {
    const double u = 0.5 * view.scene.width;
    const double v = 0.5 * view.scene.height;
    return ExpReal::Normal(std::sqrt(u * u + v * v) * view.spacing.m, view.spacing.e);
}

ExpReal OffsetError(const DeepView& view, ExpReal reach) {
    return reach * ExpReal::From(0x1p-48) +
           ExpReal::Normal(0.5, 4 - static_cast<std::int64_t>(view.bits));
}

}  // namespace quarvel::deep
