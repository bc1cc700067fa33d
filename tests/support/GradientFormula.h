#pragma once

// The gradient colouring worked out from its documented formula alone
// (colour/Colouring.h, colour/Gradient.h), in the plainest way, for tests
// to hold the colour pass to: v by the transfer (the histogram by counting
// the picture's pixels one by one), p = frac(v * density + offset), the
// key colours around p by a walk over the stops, each channel interpolated
// and rounded, halves away from zero.

#include <array>
#include <cmath>
#include <cstdint>
#include <span>

#include "colour/Colouring.h"

namespace quarvel::testing {

// The channels as real numbers from 0 to 255, before their rounding.
struct FormulaChannels {
    double red = 0, green = 0, blue = 0;
};

inline FormulaChannels Channels(Colour c) {
    return {double(RedOf(c)), double(GreenOf(c)), double(BlueOf(c))};
}

inline FormulaChannels FormulaExact(const Colouring& c, std::int32_t code, std::int32_t limit,
                                    std::span<const std::int32_t> picture) {
    if (code < 0) {
        return Channels(c.interior);
    }
    const double big = limit < 1 ? 1.0 : limit;
    double v = 0;
    switch (c.transfer) {
        case Transfer::Linear:
            v = code / big;
            break;
        case Transfer::Log:
            v = std::log(1.0 + code) / std::log(1.0 + big);
            break;
        case Transfer::SquareRoot:
            v = std::sqrt(code / big);
            break;
        case Transfer::Histogram: {
            double below = 0, escaped = 0;
            for (const std::int32_t n : picture) {
                escaped += n >= 0 ? 1 : 0;
                below += n >= 0 && n < code ? 1 : 0;
            }
            v = escaped > 0 ? below / escaped : 0;
            break;
        }
    }
    const double t = v * c.density + c.offset;
    const double p = t - std::floor(t);
    const auto& s = c.gradient.stops;
    // a: the last stop at or before p (else the last, one loop back);
    // b: the one after a (else the first, one loop on).
    int ia = -1;
    for (int i = 0; i < static_cast<int>(s.size()); ++i) {
        if (s[static_cast<std::size_t>(i)].position <= p) {
            ia = i;
        }
    }
    double pa = 0, pb = 0;
    Colour ca = 0, cb = 0;
    if (ia < 0) {
        pa = s.back().position - 1;
        ca = s.back().colour;
        pb = s.front().position;
        cb = s.front().colour;
    } else {
        pa = s[static_cast<std::size_t>(ia)].position;
        ca = s[static_cast<std::size_t>(ia)].colour;
        if (ia + 1 < static_cast<int>(s.size())) {
            pb = s[static_cast<std::size_t>(ia) + 1].position;
            cb = s[static_cast<std::size_t>(ia) + 1].colour;
        } else {
            pb = s.front().position + 1;
            cb = s.front().colour;
        }
    }
    if (c.blend == Blend::Banded) {
        return Channels(ca);
    }
    const double f = pb > pa ? (p - pa) / (pb - pa) : 0;
    const auto mix = [f](int x, int y) { return x + (y - x) * f; };
    return {mix(RedOf(ca), RedOf(cb)), mix(GreenOf(ca), GreenOf(cb)), mix(BlueOf(ca), BlueOf(cb))};
}

// At 8 bits: each channel rounded.
inline Colour FormulaColour(const Colouring& c, std::int32_t code, std::int32_t limit,
                            std::span<const std::int32_t> picture) {
    const FormulaChannels e = FormulaExact(c, code, limit, picture);
    return RGB(int(std::round(e.red)), int(std::round(e.green)), int(std::round(e.blue)));
}

// At 16 bits: each channel times 257, rounded.
inline std::array<std::uint16_t, 3> FormulaWide(const Colouring& c, std::int32_t code,
                                                std::int32_t limit,
                                                std::span<const std::int32_t> picture) {
    const FormulaChannels e = FormulaExact(c, code, limit, picture);
    const auto wide = [](double x) { return static_cast<std::uint16_t>(std::round(x * 257)); };
    return {wide(e.red), wide(e.green), wide(e.blue)};
}

}  // namespace quarvel::testing
