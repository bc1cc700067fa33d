#pragma once

#include <cstdint>
#include <stdexcept>

#include "colour/Outcomes.h"
#include "plotting/reference/PointColour.h"

namespace quarvel {

// The two red rules of colour/Colouring.h on one count-plane code (not
// kOutcomeUnpainted). Both take the shade from reference/PointColour.h,
// the one home of the red rule; they check what that rule would choke on,
// so a bad code is an error, never a wrong colour.

inline void CheckCount(std::int32_t n, std::int32_t limit) {
    if (limit < 0 ? n != 0 : n > limit) {
        throw std::invalid_argument("a count beyond the limit it was computed to");
    }
}

// ColouringKind::EscapeRed: the colour a pixel ends in by the default
// engine's paint rule (PaintFor), the point that never escaped being the
// one whose outcome is N. Limit 0 has no colours; below 1 every point has
// count 0.
inline Colour EscapeRedColour(std::int32_t code, std::int32_t limit, Colour foreColor) {
    switch (code) {
        case kOutcomeDisc:
            return FinalColourFor(kDiscOutcome, limit, foreColor);
        case kOutcomeNeverEscaped:
            if (limit < 1) {
                throw std::invalid_argument("a point that never escaped a limit below 1");
            }
            return FinalColourFor(limit, limit, foreColor);
        default:
            if (code < 0) {
                throw std::invalid_argument("an outcome code the red rule does not know");
            }
            CheckCount(code, limit);
            return FinalColourFor(code, limit, foreColor);
    }
}

// ColouringKind::DeepRed: RedFor(n, limit) for a count n, foreColor for
// every pixel without one (limit at least 1).
inline Colour DeepRedColour(std::int32_t code, std::int32_t limit, Colour foreColor) {
    if (code < 0) {
        return foreColor;
    }
    CheckCount(code, limit);
    return RedFor(code, limit);
}

}  // namespace quarvel
