#include "deep/DeepScene.h"

#include <algorithm>
#include <cmath>

#include "runtime/core/Concat.h"

namespace quarvel::deep {

namespace {

MpReal ParseValue(const std::string& text, const char* what, mpfr_prec_t bits) {
    if (!IsDecimalText(text)) {
        throw DeepSceneError(Concat({what, " is not a decimal number: \"", text.substr(0, 40),
                                     text.size() > 40 ? "...\"" : "\""}));
    }
    return DecimalToMp(text, bits);
}

ExpReal ToExp(const MpReal& x) {
    if (mpfr_zero_p(x.get())) {
        return {};
    }
    long e = 0;
    const double m = mpfr_get_d_2exp(&e, x.get(), MPFR_RNDN);
    return ExpReal::Normal(m, e);
}

}  // namespace

mpfr_prec_t BitsFor(ExpReal spacing) {
    // spacing = m 2^e with 0.5 <= m < 1: -log2(spacing) <= -e + 1.
    const std::int64_t bits = -spacing.e + 1 + 64;
    return static_cast<mpfr_prec_t>(std::max<std::int64_t>(bits, 128));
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
    DeepView view;
    view.scene = scene;
    const MpReal extent = ParseValue(scene.extent, "the extent", 64);
    if (mpfr_sgn(extent.get()) <= 0) {
        throw DeepSceneError("the extent must be positive");
    }
    view.extent = ToExp(extent);
    if (view.extent.e < -332200 || view.extent.e > 8) {  // 10^-100000 .. about 256
        throw DeepSceneError("the extent must lie between 1e-100000 and 100");
    }
    if (ExpReal::From(100.0) < view.extent) {
        throw DeepSceneError("the extent must lie between 1e-100000 and 100");
    }
    view.spacing = view.extent / ExpReal::From(static_cast<double>(scene.width));
    view.bits = BitsFor(view.spacing);
    view.re = ParseValue(scene.centreRe, "the centre's real part", view.bits);
    view.im = ParseValue(scene.centreIm, "the centre's imaginary part", view.bits);
    if (mpfr_cmpabs_ui(view.re.get(), 4) > 0 || mpfr_cmpabs_ui(view.im.get(), 4) > 0) {
        throw DeepSceneError("the centre must lie within 4 of the origin in each part");
    }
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

}  // namespace quarvel::deep
