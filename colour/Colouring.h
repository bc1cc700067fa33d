#pragma once

#include <cstdint>
#include <string>

#include "colour/Gradient.h"
#include "runtime/core/Colour.h"

namespace quarvel {

// How outcomes become colours. Each kind is one documented rule; its
// parameters sit beside the kind, so that two colourings are equal exactly
// when they paint every picture alike. The limit comes with the outcomes
// (it is what the computation ran to), the colour of the points that never
// escaped under the red rules with the target (the window's drawing
// colour): neither belongs to the colouring a picture is saved with.
enum class ColouringKind : std::uint8_t {
    // The default engine's rule (reference/PointColour.h): black for the
    // disc, ForeColor for a point that never escaped, the shade of red
    // RedFor(n, N) for one that escaped after n.
    EscapeRed,
    // The deep engine's first mapping: the same shade of red over 32-bit
    // counts with the deep limit; ForeColor for every pixel without a
    // count (the deep engine has no disc).
    DeepRed,
    // A gradient over the counts (below): the interior colour for the disc
    // and for a point that never escaped.
    Gradient,
};

// How a count n of the limit N (taken as 1 where it is below 1) becomes a
// value v from 0 to 1 along the gradient's range.
enum class Transfer : std::uint8_t {
    Linear,      // v = n / N
    Log,         // v = ln(1 + n) / ln(1 + N)
    SquareRoot,  // v = sqrt(n / N)
    // Equal area: v = the share of the picture's escaped pixels whose count
    // is below n, so that every part of the range covers as much of the
    // picture as any other, at every depth.
    Histogram,
};

// ColouringKind::Gradient: an escaped pixel's colour is the gradient's at
// v * density + offset (GradientColourAt: the gradient repeats `density`
// times over the range, shifted along by `offset`), with its blend.
struct Colouring {
    // A kind with its parameters as they start (a gradient's to be given).
    constexpr Colouring(ColouringKind kind = ColouringKind::EscapeRed) : kind(kind) {}

    ColouringKind kind;
    Gradient gradient;
    Transfer transfer = Transfer::Linear;
    double density = 1;  // above 0, at most kMostDensity
    double offset = 0;   // 0 to below 1
    Blend blend = Blend::Smooth;
    Colour interior = RGB(0, 0, 0);

    friend bool operator==(const Colouring&, const Colouring&) = default;
};

inline constexpr double kMostDensity = 1e6;

// Whether the colouring can paint: for a gradient, its gradient's
// problem (GradientProblem), a density or offset out of its range, an
// interior colour beyond 24 bits. Else an empty text.
std::string ColouringProblem(const Colouring& colouring);

// Whether the colour of a count depends on the rest of the picture (the
// histogram): such a colouring colours a picture whole, once all of it is
// there.
bool NeedsWholePicture(const Colouring& colouring);

// The colour of one count-plane code (colour/Outcomes.h) other than
// kOutcomeUnpainted, which keeps what the target had, by a colouring that
// needs no more than the code (not NeedsWholePicture: ColourPass colours
// those). Throws std::invalid_argument for a limit the kind cannot colour
// by (EscapeRed: 0; DeepRed: below 1), a count above the limit or a
// colouring with a problem.
Colour ColourOf(const Colouring& colouring, std::int32_t code, std::int32_t limit,
                Colour foreColor);

// Whether the kind colours by this limit (ColourOf throws otherwise).
bool ColoursLimit(const Colouring& colouring, std::int32_t limit);

}  // namespace quarvel
