#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/Colour.h"

namespace quarvel {

// A key colour of a gradient at its place along it, 0 to 1.
struct GradientStop {
    double position = 0;
    Colour colour = 0;
    friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

// How a gradient goes from one key colour to the next.
enum class Blend : unsigned char {
    Smooth,  // each channel linearly from the key colour before to the one after
    Banded,  // the key colour before, unchanged up to the next one
};

// Key colours along a closed loop of length 1: past the last stop the
// gradient goes on to the first one again (at its position + 1), so a
// gradient repeated end to end has no seam but the one it draws. A name
// for the lists and the status line; it does not change a colour.
struct Gradient {
    std::string name;
    std::vector<GradientStop> stops;
    friend bool operator==(const Gradient&, const Gradient&) = default;
};

// The most key colours a gradient may hold (a 256-line palette is 256).
inline constexpr std::size_t kMostGradientStops = 1024;

// Whether the gradient can be drawn: 1 to kMostGradientStops stops, each
// position finite in [0, 1], in order (equal positions allowed: a hard
// edge), each colour a 24-bit RGB value. Else an empty text.
std::string GradientProblem(const Gradient& gradient);

// The colour at `place`, any finite value: the gradient repeats, so only
// place - floor(place) counts. For p in [0, 1) between the stop a before
// it (the last stop at or before p, else the last stop one loop back) and
// the stop b after it (the first stop beyond p, else the first stop one
// loop on): Smooth gives each channel round(a + (b - a) * f) with
// f = (p - a.position) / (b.position - a.position) (0 where the two stops
// share their place), Banded gives a. The gradient must have no problem.
Colour GradientColourAt(const Gradient& gradient, double place, Blend blend);

// A colour at 16 bits per channel.
struct WideColour {
    std::uint16_t red = 0;
    std::uint16_t green = 0;
    std::uint16_t blue = 0;
    friend bool operator==(const WideColour&, const WideColour&) = default;
};
// A 24-bit colour widened exactly: each channel c as 257 c (255 to 65535).
WideColour WideOf(Colour colour);
// GradientColourAt at 16 bits: Smooth gives each channel
// round(257 (a + (b - a) f)), so the steps between key colours are 257
// times finer; Banded gives WideOf(a).
WideColour GradientWideColourAt(const Gradient& gradient, double place, Blend blend);

}  // namespace quarvel
