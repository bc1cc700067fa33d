/*
 * Checks gradients and finds the colour at a place along one. Both colour functions get the two
 * neighbouring stops from AroundOf and differ in the scale at which they round. AroundOf relies on
 * stops that are present and sorted, so a gradient has to pass GradientProblem before it is asked
 * for a colour.
 */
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
        // Being strict, the test lets equal positions through.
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

namespace {

// The stops a before and b after place p (in [0, 1)) and how far p lies
// from a to b (0 where the two share their place).
struct Around {
    GradientStop a;
    GradientStop b;
    double f = 0;
};

Around AroundOf(const Gradient& gradient, double place) {
    const std::vector<GradientStop>& stops = gradient.stops;
    // Floor also wraps negative places: -0.25 becomes 0.75. Of several stops at exactly p, the
    // search below makes the last one a.
    const double p = place - std::floor(place);
    // The first stop beyond p.
    const auto after = std::upper_bound(
        stops.begin(), stops.end(), p,
        [](double value, const GradientStop& stop) { return value < stop.position; });
    Around around;
    // The stop taken from the other end is moved by one loop, in a copy, so that the distances
    // stay positive. With stops at 0.2 and 0.7, p = 0.1 lies between -0.3 and 0.2, so f = 0.4 /
    // 0.5 = 0.8; p = 0.9 lies between 0.7 and 1.2, so f = 0.4.
    if (after == stops.begin()) {
        around.a = stops.back();
        around.a.position -= 1;
        around.b = stops.front();
    } else if (after == stops.end()) {
        around.a = stops.back();
        around.b = stops.front();
        around.b.position += 1;
    } else {
        around.a = *(after - 1);
        around.b = *after;
    }
    const double span = around.b.position - around.a.position;
    around.f = span > 0 ? (p - around.a.position) / span : 0.0;
    return around;
}

}  // namespace

Colour GradientColourAt(const Gradient& gradient, double place, Blend blend) {
    const Around k = AroundOf(gradient, place);
    // Ahead of the first stop this is the last stop's colour, carried over from the loop before.
    if (blend == Blend::Banded) {
        return k.a.colour;
    }
    // The channels are signed, so a falling one works too: 200 to 100 at f = 0.25 gives 175.
    const auto channel = [f = k.f](int from, int to) {
        return static_cast<int>(std::lround(from + (to - from) * f));
    };
    return RGB(channel(RedOf(k.a.colour), RedOf(k.b.colour)),
               channel(GreenOf(k.a.colour), GreenOf(k.b.colour)),
               channel(BlueOf(k.a.colour), BlueOf(k.b.colour)));
}

WideColour WideOf(Colour colour) {
    // Multiplying by 257 repeats the byte in both halves: 0x80 becomes 0x8080.
    return {static_cast<std::uint16_t>(RedOf(colour) * 257),
            static_cast<std::uint16_t>(GreenOf(colour) * 257),
            static_cast<std::uint16_t>(BlueOf(colour) * 257)};
}

WideColour GradientWideColourAt(const Gradient& gradient, double place, Blend blend) {
    const Around k = AroundOf(gradient, place);
    if (blend == Blend::Banded) {
        return WideOf(k.a.colour);
    }
    const auto channel = [f = k.f](int from, int to) {
        // Scaling comes before rounding to keep the finer steps: 0 to 1 at f = 0.5 gives 129,
        // where rounding first would give 257. The largest result, 255 * 257 = 65535, just fits.
        return static_cast<std::uint16_t>(std::lround((from + (to - from) * f) * 257.0));
    };
    return {channel(RedOf(k.a.colour), RedOf(k.b.colour)),
            channel(GreenOf(k.a.colour), GreenOf(k.b.colour)),
            channel(BlueOf(k.a.colour), BlueOf(k.b.colour))};
}

}  // namespace quarvel
