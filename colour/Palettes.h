#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "colour/Gradient.h"

namespace quarvel {

// The gradients the program comes with, by name, in the order the
// palette keys step through them. Each is a loop: its last key colour
// leads back into its first without a seam.
const std::vector<Gradient>& BuiltInGradients();

// The built-in gradient of that name (as listed, case as written), or none.
std::optional<Gradient> BuiltInGradient(std::string_view name);

// The one after (step 1) or before (step -1) the built-in gradient named
// `name` in the list, going round; the first for a name not in it.
Gradient NextBuiltInGradient(std::string_view name, int step);

}  // namespace quarvel
