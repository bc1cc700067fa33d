#include "navigation/DeepSteps.h"

#include <algorithm>
#include <cmath>

#include "deep/MpReal.h"

namespace quarvel {
namespace {

using deep::DecimalToMp;
using deep::MpReal;
using deep::MpToDecimal;

// A place's numbers at the precision its depth asks for.
struct Numbers {
    mpfr_prec_t bits;
    MpReal re, im, extent;
};

mpfr_prec_t BitsOf(const DeepPlace& place) {
    const MpReal extent = DecimalToMp(place.extent, 64);
    const long depth =
        mpfr_zero_p(extent.get()) ? 0 : -static_cast<long>(mpfr_get_exp(extent.get()));
    // The pixel spacing is some 2^11 below the extent; 64 bits beyond it.
    return static_cast<mpfr_prec_t>(std::max(128L, depth + 11 + 96));
}

Numbers Read(const DeepPlace& place) {
    const mpfr_prec_t bits = BitsOf(place);
    return {bits, DecimalToMp(place.centreRe, bits), DecimalToMp(place.centreIm, bits),
            DecimalToMp(place.extent, bits)};
}

// Significant digits that place a centre coordinate to well within a
// pixel: those above the spacing's, and six more.
int DigitsFor(const MpReal& value, const MpReal& extent) {
    if (mpfr_zero_p(value.get())) {
        return 1;
    }
    const long above = static_cast<long>(mpfr_get_exp(value.get())) -
                       static_cast<long>(mpfr_get_exp(extent.get())) + 11;
    return static_cast<int>(std::max(17L, static_cast<long>(std::ceil(above * 0.30103)) + 6));
}

DeepPlace Write(const Numbers& n) {
    return {MpToDecimal(n.re, DigitsFor(n.re, n.extent)),
            MpToDecimal(n.im, DigitsFor(n.im, n.extent)), MpToDecimal(n.extent, 17)};
}

// value += factor * extent / width (factor a double: exact in MPFR).
void AddPixels(MpReal& value, const Numbers& n, double factor, int width) {
    MpReal step(n.bits);
    mpfr_mul_d(step.get(), n.extent.get(), factor, MPFR_RNDN);
    mpfr_div_si(step.get(), step.get(), width, MPFR_RNDN);
    mpfr_add(value.get(), value.get(), step.get(), MPFR_RNDN);
}

}  // namespace

DeepPlace DeepPlaceOf(const PreciseView& view) {
    Numbers n{256, MpReal(256), MpReal(256), MpReal(256)};
    mpfr_set_d(n.re.get(), view.x1, MPFR_RNDN);
    mpfr_add_d(n.re.get(), n.re.get(), view.x2, MPFR_RNDN);
    mpfr_div_2ui(n.re.get(), n.re.get(), 1, MPFR_RNDN);
    mpfr_set_d(n.im.get(), view.y1, MPFR_RNDN);
    mpfr_add_d(n.im.get(), n.im.get(), view.y2, MPFR_RNDN);
    mpfr_div_2ui(n.im.get(), n.im.get(), 1, MPFR_RNDN);
    mpfr_set_d(n.extent.get(), view.x2, MPFR_RNDN);
    mpfr_sub_d(n.extent.get(), n.extent.get(), view.x1, MPFR_RNDN);
    mpfr_abs(n.extent.get(), n.extent.get(), MPFR_RNDN);
    // A double's value written with 17 digits reads back to the same double;
    // the centre of two doubles needs one bit more: 40 digits hold it all.
    return {MpToDecimal(n.re, 40), MpToDecimal(n.im, 40), MpToDecimal(n.extent, 17)};
}

std::optional<Region> RegionOfDeep(const DeepPlace& place, ClientSize client) {
    if (client.width <= 0 || client.height <= 0) {
        return std::nullopt;
    }
    const Numbers n = Read(place);
    MpReal half(n.bits), halfHeight(n.bits), edge(n.bits);
    mpfr_div_2ui(half.get(), n.extent.get(), 1, MPFR_RNDN);
    mpfr_mul_si(halfHeight.get(), half.get(), client.height, MPFR_RNDN);
    mpfr_div_si(halfHeight.get(), halfHeight.get(), client.width, MPFR_RNDN);
    const auto rounded = [&](const MpReal& centre, const MpReal& offset, bool plus) {
        mpfr_set(edge.get(), centre.get(), MPFR_RNDN);
        (plus ? mpfr_add : mpfr_sub)(edge.get(), edge.get(), offset.get(), MPFR_RNDN);
        return mpfr_get_flt(edge.get(), MPFR_RNDN);
    };
    const Region region = {rounded(n.re, half, false), rounded(n.re, half, true),
                           rounded(n.im, halfHeight, false), rounded(n.im, halfHeight, true)};
    const double width = mpfr_get_d(n.extent.get(), MPFR_RNDN);
    const double height = 2.0 * mpfr_get_d(halfHeight.get(), MPFR_RNDN);
    const double widthError = (static_cast<double>(region.XHigh) - region.XLow) / width - 1.0;
    const double heightError = (static_cast<double>(region.YHigh) - region.YLow) / height - 1.0;
    const bool finite = std::isfinite(region.XLow) && std::isfinite(region.XHigh) &&
                        std::isfinite(region.YLow) && std::isfinite(region.YHigh);
    if (!finite || !(std::fabs(widthError) <= 1.0 / 32.0) ||
        !(std::fabs(heightError) <= 1.0 / 32.0)) {
        return std::nullopt;
    }
    return region;
}

DeepPlace DeepZoomAbout(const DeepPlace& place, ClientSize client, ClientPoint at, double scale) {
    Numbers n = Read(place);
    // The point under `at` stays: the centre moves towards it by (1 - scale)
    // of its distance, and the extent scales.
    AddPixels(n.re, n, (at.x - client.width / 2.0) * (1.0 - scale), client.width);
    AddPixels(n.im, n, (client.height / 2.0 - at.y) * (1.0 - scale), client.width);
    mpfr_mul_d(n.extent.get(), n.extent.get(), scale, MPFR_RNDN);
    return Write(n);
}

DeepPlace DeepPanByPixels(const DeepPlace& place, ClientSize client, double right, double down) {
    Numbers n = Read(place);
    AddPixels(n.re, n, -right, client.width);
    AddPixels(n.im, n, down, client.width);
    return Write(n);
}

DeepPlace DeepPanByExtent(const DeepPlace& place, ClientSize client, double right, double up) {
    return DeepPanByPixels(place, client, -right * client.width, up * client.height);
}

std::optional<DeepPlace> DeepBox(const DeepPlace& place, ClientSize client, ClientPoint a,
                                 ClientPoint b) {
    const double w = std::fabs(b.x - a.x);
    const double h = std::fabs(b.y - a.y);
    if (client.width <= 0 || client.height <= 0 || (w == 0 && h == 0)) {
        return std::nullopt;
    }
    Numbers n = Read(place);
    AddPixels(n.re, n, (a.x + b.x) / 2.0 - client.width / 2.0, client.width);
    AddPixels(n.im, n, client.height / 2.0 - (a.y + b.y) / 2.0, client.width);
    const double pixels = std::max(w, h * client.width / client.height);
    mpfr_mul_d(n.extent.get(), n.extent.get(), pixels / client.width, MPFR_RNDN);
    return Write(n);
}

std::optional<ViewCorners> DeepStepView(const DeepPlace& from, const DeepPlace& to,
                                        ClientSize client) {
    if (client.width <= 0 || client.height <= 0) {
        return std::nullopt;
    }
    const Numbers a = Read(from);
    const Numbers b = Read(to);
    const mpfr_prec_t bits = std::max(a.bits, b.bits);
    // The offset of the new centre and the new width, in the old spacing
    // (extent / W): small numbers however deep the views, so doubles hold
    // them.
    MpReal spacing(bits), dx(bits), dy(bits), width(bits);
    mpfr_div_si(spacing.get(), a.extent.get(), client.width, MPFR_RNDN);
    mpfr_sub(dx.get(), b.re.get(), a.re.get(), MPFR_RNDN);
    mpfr_div(dx.get(), dx.get(), spacing.get(), MPFR_RNDN);
    mpfr_sub(dy.get(), b.im.get(), a.im.get(), MPFR_RNDN);
    mpfr_div(dy.get(), dy.get(), spacing.get(), MPFR_RNDN);
    mpfr_div(width.get(), b.extent.get(), spacing.get(), MPFR_RNDN);
    const double right = mpfr_get_d(dx.get(), MPFR_RNDN);
    const double up = mpfr_get_d(dy.get(), MPFR_RNDN);
    const double w = mpfr_get_d(width.get(), MPFR_RNDN);
    const double h = w * client.height / client.width;
    const double x1 = client.width / 2.0 + right - w / 2;
    const double y1 = client.height / 2.0 - up - h / 2;
    const double corners[] = {x1, y1, x1 + w, y1 + h};
    for (const double value : corners) {
        if (!std::isfinite(value) || std::fabs(value) > 1e30) {
            return std::nullopt;
        }
    }
    return ViewCorners{static_cast<Single>(corners[0]), static_cast<Single>(corners[1]),
                       static_cast<Single>(corners[2]), static_cast<Single>(corners[3])};
}

std::optional<ViewCorners> CornersOfDeep(const DeepPlace& place, ClientSize client) {
    if (client.width <= 0 || client.height <= 0) {
        return std::nullopt;
    }
    const Numbers n = Read(place);
    MpReal half(n.bits), corner(n.bits);
    const auto single = [&](const MpReal& centre, double factor) {
        // centre + factor * extent, rounded once to double, then to Single.
        mpfr_mul_d(half.get(), n.extent.get(), factor, MPFR_RNDN);
        mpfr_add(corner.get(), centre.get(), half.get(), MPFR_RNDN);
        return static_cast<Single>(mpfr_get_d(corner.get(), MPFR_RNDN));
    };
    const double high = 0.5 * client.height / client.width;
    const ViewCorners view{single(n.re, -0.5), single(n.im, high), single(n.re, 0.5),
                           single(n.im, -high)};
    for (const Single value : {view.x1, view.y1, view.x2, view.y2}) {
        if (!std::isfinite(value)) {
            return std::nullopt;
        }
    }
    if (view.x1 == view.x2 || view.y1 == view.y2) {
        return std::nullopt;
    }
    return view;
}

}  // namespace quarvel
