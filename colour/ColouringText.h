#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "colour/Colouring.h"

namespace quarvel {

// The written form of a colouring without its gradient (which the
// "Palette" entry and --palette hold, colour/GradientText.h): the
// bookmarks' "Colouring" entry and --colouring. Words joined by commas,
// the kind first:
//   red                  the default engine's rule
//   deep-red             the deep engine's first mapping
//   gradient[,WORD...]   a gradient, each WORD one of
//       linear | log | sqrt | histogram     the transfer (linear)
//       smooth | banded                     the blend (smooth)
//       density=X                           repeats over the range (1)
//       offset=X                            shift along it, 0 to below 1 (0)
//       interior=#RRGGBB                    the colour inside (#000000)
// Written with every word of a gradient, numbers to read back to the same
// double; read back to the same colouring (the gradient left empty).
std::string ColouringToText(const Colouring& colouring);

struct ColouringReading {
    std::optional<Colouring> colouring;
    std::string problem;  // naming the word, when there is no colouring
};
ColouringReading ColouringFromText(std::string_view text);

}  // namespace quarvel
