#pragma once

#include <cstdint>

#include "runtime/core/Colour.h"

namespace quarvel {

// How outcomes become colours. Each kind is one documented rule; its
// parameters (none yet for the red rules) sit beside the kind, so that two
// colourings are equal exactly when they paint every picture alike. The
// limit comes with the outcomes (it is what the computation ran to), the
// colour of the points that never escaped with the target (the window's
// drawing colour): neither belongs to the colouring a picture is saved
// with.
enum class ColouringKind : std::uint8_t {
    // The default engine's rule (reference/PointColour.h): black for the
    // disc, ForeColor for a point that never escaped, the shade of red
    // RedFor(n, N) for one that escaped after n.
    EscapeRed,
    // The deep engine's mapping: the same shade of red over 32-bit counts
    // with the deep limit; ForeColor for every pixel without a count (the
    // deep engine has no disc).
    DeepRed,
};

struct Colouring {
    ColouringKind kind = ColouringKind::EscapeRed;

    friend bool operator==(const Colouring&, const Colouring&) = default;
};

// The colour of one count-plane code (colour/Outcomes.h) other than
// kOutcomeUnpainted, which keeps what the target had. Throws
// std::invalid_argument for a limit the kind cannot colour by (EscapeRed:
// 0; DeepRed: below 1) or a count above the limit.
Colour ColourOf(const Colouring& colouring, std::int32_t code, std::int32_t limit,
                Colour foreColor);

// Whether the kind colours by this limit (ColourOf throws otherwise).
bool ColoursLimit(const Colouring& colouring, std::int32_t limit);

}  // namespace quarvel
