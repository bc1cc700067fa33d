#include "navigation/DeepSteps.h"

#include <algorithm>
#include <cmath>

#include "deep/MpReal.h"

#include <string_view>

namespace quarvel {
namespace {

using deep::DecimalToMp;
using deep::MpReal;
using deep::MpToDecimal;

// The power of ten of a decimal text's last digit ("1.25" -2, "3e5" 5,
// "120" 0): the finest place its digits were given to.
long long LastDigitPower(std::string_view text) {
    long long after = 0;
    bool point = false;
    std::size_t i = 0;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        if (text[i] == '.') {
            point = true;
        } else if (point && text[i] >= '0' && text[i] <= '9') {
            ++after;
        }
    }
    long long exponent = 0;
    if (i < text.size()) {
        ++i;
        const bool negative = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        for (; i < text.size(); ++i) {
            exponent = std::min(exponent * 10 + (text[i] - '0'), 1000000000000LL);
        }
        exponent = negative ? -exponent : exponent;
    }
    return exponent - after;
}

// A place's numbers at the precision its depth asks for, or its centre's
// digits if they go finer: every step works on the whole text.
struct Numbers {
    mpfr_prec_t bits;
    MpReal re, im, extent;
    long long lastRe, lastIm;  // LastDigitPower of the centre's texts
};

mpfr_prec_t BitsOf(const DeepPlace& place) {
    const MpReal extent = DecimalToMp(place.extent, 64);
    const long depth =
        mpfr_zero_p(extent.get()) ? 0 : -static_cast<long>(mpfr_get_exp(extent.get()));
    // The pixel spacing is some 2^11 below the extent; 64 bits beyond it.
    long bits = std::max(128L, depth + 11 + 96);
    // A centre given to finer digits is read whole (3.33 bits a digit), its
    // magnitude at most 4 (2^2).
    for (const std::string* text : {&place.centreRe, &place.centreIm}) {
        const long long finest = -LastDigitPower(*text);
        if (finest > 0) {
            bits = std::max(bits, static_cast<long>(std::min<long long>(finest, 10000000)) * 3402 / 1024 + 72);
        }
    }
    return static_cast<mpfr_prec_t>(bits);
}

Numbers Read(const DeepPlace& place) {
    const mpfr_prec_t bits = BitsOf(place);
    return {bits,
            DecimalToMp(place.centreRe, bits),
            DecimalToMp(place.centreIm, bits),
            DecimalToMp(place.extent, bits),
            LastDigitPower(place.centreRe),
            LastDigitPower(place.centreIm)};
}

// Significant digits that place a centre coordinate to well within a
// pixel: those above the spacing's, and six more; and at least those down
// to `last`, the finest place the coordinate was given to before the step.
int DigitsFor(const MpReal& value, const MpReal& extent, long long last) {
    if (mpfr_zero_p(value.get())) {
        return 1;
    }
    const long above = static_cast<long>(mpfr_get_exp(value.get())) -
                       static_cast<long>(mpfr_get_exp(extent.get())) + 11;
    const long depth = std::max(17L, static_cast<long>(std::ceil(above * 0.30103)) + 6);
    // value < 2^exp <= 10^(ceil(exp log10 2)): that many digits above the
    // point, one more for safety.
    const long long order =
        static_cast<long long>(std::ceil(static_cast<double>(mpfr_get_exp(value.get())) * 0.30103));
    const long long given = std::clamp<long long>(order - last + 1, 1, 10000000);
    return static_cast<int>(std::max<long long>(depth, given));
}

// A coordinate after a step: its text as it was where the step did not
// move it, so that a zoom about the centre changes none of its digits.
std::string CoordinateText(const MpReal& value, const std::string& before, const MpReal& old,
                           const MpReal& extent, long long last) {
    if (mpfr_equal_p(value.get(), old.get())) {
        return before;
    }
    return MpToDecimal(value, DigitsFor(value, extent, last));
}

// The step's new place: `n` changed from `place`, read as `old`.
DeepPlace Write(const Numbers& n, const DeepPlace& place, const Numbers& old) {
    return {CoordinateText(n.re, place.centreRe, old.re, n.extent, n.lastRe),
            CoordinateText(n.im, place.centreIm, old.im, n.extent, n.lastIm),
            mpfr_equal_p(n.extent.get(), old.extent.get()) ? place.extent
                                                           : MpToDecimal(n.extent, 17)};
}

// value += factor * extent / width (factor a double: exact in MPFR).
void AddPixels(MpReal& value, const Numbers& n, double factor, int width) {
    if (factor == 0) {
        return;
    }
    MpReal step(n.bits);
    mpfr_mul_d(step.get(), n.extent.get(), factor, MPFR_RNDN);
    mpfr_div_si(step.get(), step.get(), width, MPFR_RNDN);
    mpfr_add(value.get(), value.get(), step.get(), MPFR_RNDN);
}

}  // namespace

DeepPlace DeepPlaceOf(const PreciseView& view) {
    Numbers n{256, MpReal(256), MpReal(256), MpReal(256), 0, 0};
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

DeepPlace DeepPlaceOf(const PreciseView& view, ClientSize client, ClientPoint at) {
    DeepPlace place = DeepPlaceOf(view);
    if (client.width <= 0 || client.height <= 0 || !(view.x2 > view.x1 && view.y1 > view.y2)) {
        return place;
    }
    // The point under `at`, py = y1 - (y / H) (y1 - y2), stays under it in
    // square pixels of E / W: im = py - (H/2 - y) E / W. The centre's real
    // part and the width are the view's.
    const mpfr_prec_t bits = 256;
    MpReal py(bits), term(bits), extent(bits);
    mpfr_set_d(py.get(), view.y1, MPFR_RNDN);
    mpfr_sub_d(term.get(), py.get(), view.y2, MPFR_RNDN);
    mpfr_mul_d(term.get(), term.get(), at.y, MPFR_RNDN);
    mpfr_div_si(term.get(), term.get(), client.height, MPFR_RNDN);
    mpfr_sub(py.get(), py.get(), term.get(), MPFR_RNDN);
    mpfr_set_d(extent.get(), view.x2, MPFR_RNDN);
    mpfr_sub_d(extent.get(), extent.get(), view.x1, MPFR_RNDN);
    mpfr_mul_d(term.get(), extent.get(), client.height / 2.0 - at.y, MPFR_RNDN);
    mpfr_div_si(term.get(), term.get(), client.width, MPFR_RNDN);
    mpfr_sub(py.get(), py.get(), term.get(), MPFR_RNDN);
    place.centreIm = MpToDecimal(py, 40);
    return place;
}

std::optional<PreciseView> DefaultAimOfDeep(const DeepPlace& place, ClientSize client,
                                            ClientPoint at) {
    if (client.width <= 0 || client.height <= 0) {
        return std::nullopt;
    }
    // As wide as the deep view, three quarters as high, the point under
    // `at` (im + (H/2 - y) E / W) at the same height of the client:
    // y1 = py + (y / H) 0.75 E.
    const Numbers n = Read(place);
    MpReal edge(n.bits), py(n.bits), term(n.bits);
    const auto at_ = [&](const MpReal& value) { return mpfr_get_d(value.get(), MPFR_RNDN); };
    mpfr_mul_d(term.get(), n.extent.get(), client.height / 2.0 - at.y, MPFR_RNDN);
    mpfr_div_si(term.get(), term.get(), client.width, MPFR_RNDN);
    mpfr_add(py.get(), n.im.get(), term.get(), MPFR_RNDN);
    PreciseView aim;
    mpfr_div_2ui(term.get(), n.extent.get(), 1, MPFR_RNDN);
    mpfr_sub(edge.get(), n.re.get(), term.get(), MPFR_RNDN);
    aim.x1 = at_(edge);
    mpfr_add(edge.get(), n.re.get(), term.get(), MPFR_RNDN);
    aim.x2 = at_(edge);
    mpfr_mul_d(term.get(), n.extent.get(), 0.75 * at.y, MPFR_RNDN);
    mpfr_div_si(term.get(), term.get(), client.height, MPFR_RNDN);
    mpfr_add(edge.get(), py.get(), term.get(), MPFR_RNDN);
    aim.y1 = at_(edge);
    mpfr_mul_d(term.get(), n.extent.get(), 0.75, MPFR_RNDN);
    mpfr_sub(edge.get(), edge.get(), term.get(), MPFR_RNDN);
    aim.y2 = at_(edge);
    return aim;
}

std::pair<std::string, std::string> DeepPointText(const DeepPlace& place, ClientSize client,
                                                  ClientPoint at) {
    Numbers n = Read(place);
    const MpReal extent = n.extent;
    AddPixels(n.re, n, at.x - client.width / 2.0, client.width);
    AddPixels(n.im, n, client.height / 2.0 - at.y, client.width);
    // Enough digits to tell the pixel from its neighbours, never more than
    // the depth needs.
    const auto text = [&](const MpReal& value) {
        return MpToDecimal(value, DigitsFor(value, extent, 0) - 4);
    };
    return {text(n.re), text(n.im)};
}

std::string ShortDeepName(const DeepPlace& place) {
    const Numbers n = Read(place);
    return "deep " + MpToDecimal(n.re, 10) + " " + MpToDecimal(n.im, 10) + " " +
           MpToDecimal(n.extent, 3);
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
    const Numbers old = Read(place);
    Numbers n = old;
    // The point under `at` stays: the centre moves towards it by (1 - scale)
    // of its distance, and the extent scales.
    AddPixels(n.re, n, (at.x - client.width / 2.0) * (1.0 - scale), client.width);
    AddPixels(n.im, n, (client.height / 2.0 - at.y) * (1.0 - scale), client.width);
    mpfr_mul_d(n.extent.get(), n.extent.get(), scale, MPFR_RNDN);
    return Write(n, place, old);
}

DeepPlace DeepPanByPixels(const DeepPlace& place, ClientSize client, double right, double down) {
    const Numbers old = Read(place);
    Numbers n = old;
    AddPixels(n.re, n, -right, client.width);
    AddPixels(n.im, n, down, client.width);
    return Write(n, place, old);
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
    const Numbers old = Read(place);
    Numbers n = old;
    AddPixels(n.re, n, (a.x + b.x) / 2.0 - client.width / 2.0, client.width);
    AddPixels(n.im, n, client.height / 2.0 - (a.y + b.y) / 2.0, client.width);
    const double pixels = std::max(w, h * client.width / client.height);
    mpfr_mul_d(n.extent.get(), n.extent.get(), pixels / client.width, MPFR_RNDN);
    return Write(n, place, old);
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
