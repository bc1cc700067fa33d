#include "colour/Colouring.h"

#include <stdexcept>

#include "colour/RedColourings.h"

namespace quarvel {

bool ColoursLimit(const Colouring& colouring, std::int32_t limit) {
    switch (colouring.kind) {
        case ColouringKind::EscapeRed:
            return limit != 0;
        case ColouringKind::DeepRed:
            return limit >= 1;
    }
    return false;
}

Colour ColourOf(const Colouring& colouring, std::int32_t code, std::int32_t limit,
                Colour foreColor) {
    if (!ColoursLimit(colouring, limit)) {
        throw std::invalid_argument("a limit this colouring cannot colour by");
    }
    if (code == kOutcomeUnpainted) {
        throw std::invalid_argument("a pixel without a sample point has no colour of its own");
    }
    switch (colouring.kind) {
        case ColouringKind::EscapeRed:
            return EscapeRedColour(code, limit, foreColor);
        case ColouringKind::DeepRed:
            return DeepRedColour(code, limit, foreColor);
    }
    throw std::invalid_argument("an unknown colouring");
}

}  // namespace quarvel
