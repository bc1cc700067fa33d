#include "navigation/ViewSteps.h"

#include <algorithm>
#include <cmath>

#include "plotting/reference/EscapeBounds.h"
#include "plotting/reference/ViewFit.h"
#include "plotting/reference/Walk.h"
#include "runtime/core/Arithmetic.h"
#include "runtime/core/RuntimeError.h"

namespace quarvel {

namespace {

// The largest magnitude a view may reach: no value of a plot within it can
// overflow (and it keeps the fast path).
constexpr double kLargestValue = kBandValueLimit;

// How far the rounding to Single may take a view's width or height from
// what the step aims at, as a part of it, before zoom in stops: further,
// and the view would visibly lose its shape or stay where it is.
constexpr double kRoundingTolerance = 1.0 / 32.0;

double Reach(const PreciseView& v) {
    return std::max({std::fabs(v.x1), std::fabs(v.y1), std::fabs(v.x2), std::fabs(v.y2)});
}

std::optional<ViewCorners> FitOf(const Region& region) {
    try {
        return FitView(region.XLow, region.XHigh, region.YLow, region.YHigh);
    } catch (const RuntimeError&) {
        return std::nullopt;
    }
}

// The region whose fit is `view`: its corners as values, and where the
// margin of the fit does not vanish in the rounding, the one value the
// margin comes from that lies on the finer axis, moved to where the
// margin's differences are in the ratio of the shape, or next to it: the
// first y of an upright view (less high than wide: the fit's second rule),
// the second x of a view turned by half a turn (both differences negative:
// the first rule). Where no such value is found (the values of one axis
// far apart in magnitude), the fit is off the corners by its margin, less
// than a spacing of Singles at the larger values. Nothing when the rounding
// has left the view on the other side of the fit's rule.
std::optional<Region> RegionFitting(const ViewCorners& view, bool upright) {
    Region region = {view.x1, view.x2, view.y2, view.y1};
    const Single W = static_cast<Single>(static_cast<double>(region.XHigh) - region.XLow);
    const Single H = static_cast<Single>(static_cast<double>(region.YHigh) - region.YLow);
    if (upright ? !(H < W) : !(H >= W)) {
        return std::nullopt;
    }
    Single& moved = upright ? region.YLow : region.XHigh;
    const Single own = moved;
    const Single ideal = upright ? static_cast<Single>(region.YHigh - 0.75 * W)
                                 : static_cast<Single>(region.XLow + (4.0 / 3.0) * H);
    for (const Single candidate : {own, ideal, std::nextafter(ideal, HUGE_VALF),
                                   std::nextafter(ideal, -HUGE_VALF)}) {
        moved = candidate;
        const auto fit = FitOf(region);
        if (!fit) {
            return std::nullopt;
        }
        if (*fit == ViewOf(region)) {
            return region;
        }
    }
    // Within an ulp or so of the view all the same.
    moved = own;
    return region;
}

void Say(StepRefusal* why, StepRefusal refusal) {
    if (why != nullptr) {
        *why = refusal;
    }
}

// The region whose fit is the aim rounded to Single, when the rounding
// keeps the aim's width and height within kRoundingTolerance.
std::optional<ViewStep> Settle(const PreciseView& aim, bool upright, double width, double height,
                               StepRefusal* why) {
    const ViewCorners rounded = {static_cast<Single>(aim.x1), static_cast<Single>(aim.y1),
                                 static_cast<Single>(aim.x2), static_cast<Single>(aim.y2)};
    const auto region = RegionFitting(rounded, upright);
    if (!region) {
        Say(why, StepRefusal::Resolution);
        return std::nullopt;
    }
    const ViewCorners fit = *FitOf(*region);
    const double widthError = (static_cast<double>(fit.x2) - fit.x1) / width - 1.0;
    const double heightError = (static_cast<double>(fit.y1) - fit.y2) / height - 1.0;
    if (!(std::fabs(widthError) <= kRoundingTolerance &&
          std::fabs(heightError) <= kRoundingTolerance)) {
        Say(why, StepRefusal::Resolution);
        return std::nullopt;
    }
    return ViewStep{*region, aim};
}

// The step every gesture is: the point under `from` in the current view
// goes under `to` in a view `scale` times as wide, three quarters as high
// as wide. All in double, the corners rounded to Single once at the end.
std::optional<ViewStep> Reframe(const PreciseView& view, ClientSize client, ClientPoint from,
                                ClientPoint to, double scale, StepRefusal* why) {
    const double w = client.width;
    const double h = client.height;
    const double width = view.x2 - view.x1;
    const double height = view.y1 - view.y2;
    // Only upright and half-turned views come from a fit.
    const bool upright = width > 0 && height > 0;
    const bool turned = width < 0 && height < 0;
    if (client.width <= 0 || client.height <= 0 || !(upright || turned) ||
        !std::isfinite(width) || !std::isfinite(height) || !(scale > 0) || !std::isfinite(scale)) {
        Say(why, StepRefusal::NoView);
        return std::nullopt;
    }
    const double px = view.x1 + from.x / w * width;
    const double py = view.y1 - from.y / h * height;
    const double newWidth = scale * width;
    const double newHeight = 0.75 * newWidth;
    const PreciseView aim = {px - to.x / w * newWidth, py + to.y / h * newHeight,
                             px + (w - to.x) / w * newWidth, py - (h - to.y) / h * newHeight};

    // Beyond the largest value only a step that comes nearer is taken, so a
    // typed region out there can still be left.
    const double reach = Reach(aim);
    if (!(reach <= kLargestValue) && !(reach < Reach(view))) {
        Say(why, StepRefusal::Range);
        return std::nullopt;
    }
    return Settle(aim, upright, newWidth, newHeight, why);
}

}  // namespace

PreciseView PreciseViewOf(const ViewCorners& view) {
    return {view.x1, view.y1, view.x2, view.y2};
}

double WheelScale(int angleDelta) {
    const double notches = angleDelta / 120.0;
    // 1.25 is exact, so whole notches backward are too (to 5^22).
    return angleDelta >= 0 ? std::pow(0.8, notches) : std::pow(1.25, -notches);
}

std::optional<ViewStep> ZoomAbout(const PreciseView& view, ClientSize client, ClientPoint at,
                                  double scale, StepRefusal* why) {
    return Reframe(view, client, at, at, scale, why);
}

std::optional<ViewStep> PanByPixels(const PreciseView& view, ClientSize client, double right,
                                    double down, StepRefusal* why) {
    const ClientPoint centre = {client.width / 2.0, client.height / 2.0};
    return Reframe(view, client, centre, {centre.x + right, centre.y + down}, 1.0, why);
}

std::optional<ViewStep> PanByExtent(const PreciseView& view, ClientSize client, double right,
                                    double up, StepRefusal* why) {
    // The view moves one way, the picture on the screen the other.
    return PanByPixels(view, client, -right * client.width, up * client.height, why);
}

std::optional<ViewStep> StepTo(const PreciseView& aim, StepRefusal* why) {
    const double width = aim.x2 - aim.x1;
    const double height = aim.y1 - aim.y2;
    if (!(width > 0 && height > 0) || !std::isfinite(width) || !std::isfinite(height)) {
        Say(why, StepRefusal::NoView);
        return std::nullopt;
    }
    if (!(Reach(aim) <= kLargestValue)) {
        Say(why, StepRefusal::Range);
        return std::nullopt;
    }
    return Settle(aim, true, width, height, why);
}

bool WalkMoves(const Region& region, Integer steps) {
    if (steps == 0) {
        return true;  // no grid at all: the plot names the field
    }
    // As the Single engine walks the region: [(end - start) / S] added on.
    const auto moves = [steps](Single start, Single end) {
        try {
            const Single step = Store(Divide(static_cast<double>(end) - start, steps));
            return Walk::Counted(start, end, step).ending != Walk::Ending::CannotAdvance;
        } catch (const RuntimeError&) {
            return true;  // the plot names it
        }
    };
    return moves(region.XLow, region.XHigh) && moves(region.YLow, region.YHigh);
}

ViewCorners ViewOf(const Region& region) {
    return {region.XLow, region.YHigh, region.XHigh, region.YLow};
}

}  // namespace quarvel
