/*
 * Checks a colouring's settings and turns single outcome codes into colours. ColourOf tests the
 * limit, then the code, and only then picks the red rules or a gradient rule built for that one
 * call. Settings are checked for gradients alone, and ColourOf repeats that check on each gradient
 * call.
 */
#include "colour/Colouring.h"

#include <cmath>
#include <stdexcept>

#include "colour/GradientColourings.h"
#include "colour/RedColourings.h"

namespace quarvel {

std::string ColouringProblem(const Colouring& colouring) {
    if (colouring.kind != ColouringKind::Gradient) {
        return {};
    }
    if (std::string problem = GradientProblem(colouring.gradient); !problem.empty()) {
        return problem;
    }
    // This test and the next are negated so that a NaN, for which both comparisons are false, is
    // reported instead of let through.
    if (!(colouring.density > 0 && colouring.density <= kMostDensity)) {
        return "the density is not above 0 and at most 1000000";
    }
    if (!(colouring.offset >= 0 && colouring.offset < 1)) {
        return "the offset is not from 0 to below 1";
    }
    if (colouring.interior > 0xffffffu) {
        return "the interior colour is not a 24-bit RGB value";
    }
    return {};
}

bool NeedsWholePicture(const Colouring& colouring) {
    return colouring.kind == ColouringKind::Gradient &&
           colouring.transfer == Transfer::Histogram;
}

bool ColoursLimit(const Colouring& colouring, std::int32_t limit) {
    switch (colouring.kind) {
        case ColouringKind::EscapeRed:
            return limit != 0;
        case ColouringKind::DeepRed:
            return limit >= 1;
        case ColouringKind::Gradient:
            // GradientRule takes a limit below 1 as 1, so there is no limit to refuse.
            return true;
    }
    // A kind outside the enumerators colours by no limit, so ColourOf refuses it at its first
    // check.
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
        case ColouringKind::Gradient: {
            if (const std::string problem = ColouringProblem(colouring); !problem.empty()) {
                throw std::invalid_argument(problem);
            }
            // The null shares make the rule's constructor throw for a histogram transfer. With a
            // linear transfer, limit 100, density 2 and offset 0.25, code 50 gives 0.5 * 2 + 0.25
            // = 1.25, which is the colour at 0.25 along the gradient.
            return GradientRule(colouring, limit, nullptr)(code, limit, foreColor);
        }
    }
    throw std::invalid_argument("an unknown colouring");
}

}  // namespace quarvel
