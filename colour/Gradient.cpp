#include "colour/Gradient.h"

#include <algorithm>
#include <cmath>

namespace quarvel {

std::string GradientProblem(const Gradient& gradient) {
    if (gradient.stops.empty()) {
        return "a gradient needs at least one key colour";
    }
    if (gradient.stops.size() > kMostGradientStops) {
        return "a gradient holds at most " + std::to_string(kMostGradientStops) + " key colours";
    }
    double before = 0;
    for (const GradientStop& stop : gradient.stops) {
        if (!(std::isfinite(stop.position) && stop.position >= 0 && stop.position <= 1)) {
            return "a key colour's position is not from 0 to 1";
        }
        if (stop.position < before) {
            return "the key colours are not in the order of their positions";
        }
        if (stop.colour > 0xffffffu) {
            return "a key colour is not a 24-bit RGB value";
        }
        before = stop.position;
    }
    return {};
}

Colour GradientColourAt(const Gradient& gradient, double place, Blend blend) {
    const std::vector<GradientStop>& stops = gradient.stops;
    const double p = place - std::floor(place);
    // The first stop beyond p.
    const auto after = std::upper_bound(
        stops.begin(), stops.end(), p,
        [](double value, const GradientStop& stop) { return value < stop.position; });
    GradientStop a;
    GradientStop b;
    if (after == stops.begin()) {
        a = stops.back();
        a.position -= 1;
        b = stops.front();
    } else if (after == stops.end()) {
        a = stops.back();
        b = stops.front();
        b.position += 1;
    } else {
        a = *(after - 1);
        b = *after;
    }
    if (blend == Blend::Banded) {
        return a.colour;
    }
    const double span = b.position - a.position;
    const double f = span > 0 ? (p - a.position) / span : 0.0;
    const auto channel = [f](int from, int to) {
        return static_cast<int>(std::lround(from + (to - from) * f));
    };
    return RGB(channel(RedOf(a.colour), RedOf(b.colour)),
               channel(GreenOf(a.colour), GreenOf(b.colour)),
               channel(BlueOf(a.colour), BlueOf(b.colour)));
}

}  // namespace quarvel
