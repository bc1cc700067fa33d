#pragma once

#include <iosfwd>

#include "render/CommandLine.h"

namespace quarvel {

// Runs --locate: looks for the feature in the request's view and prints to
// `out` the lines "centre RE IM", "extent E", "period P" and, for a
// Misiurewicz point, "preperiod Q". Returns the exit status: 0 found, 1
// nothing found (the reason on `errors`), 2 a view the finder refuses.
int RunLocate(const RenderRequest& request, const LocateRequest& locate, std::ostream& out,
              std::ostream& errors);

}  // namespace quarvel
