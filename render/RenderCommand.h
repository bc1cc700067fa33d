#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "render/CommandLine.h"

namespace quarvel {

// Whether the arguments (without the program's name) are for the command
// line rather than for the desktop program.
bool WantsCommandLine(const std::vector<std::string>& arguments);

// Runs the command line: --help, or a render on the offscreen platform
// (forced, so no display server is needed), and returns the exit status.
int RunCommandLine(const std::vector<std::string>& arguments);

// Renders the request and writes its PNG, its counts or both; messages go
// to `errors`. Needs a QApplication. A request `from` a saved picture takes
// its scene first. Returns the exit status: 0 written, 1 not written, 2 a
// saved picture that cannot be read or holds no scene (or no size, when
// none is given), or counts asked of a plot that keeps none, 3 a run-time
// error in the plot (nothing written).
int RunRender(RenderRequest request, std::ostream& errors);

}  // namespace quarvel
