#pragma once

#include "plotting/ParameterFields.h"
#include "plotting/PlotOptions.h"
#include "plotting/Region.h"
#include "runtime/core/DrawingSurface.h"

namespace quarvel {

// Draws the region onto the surface: fits the view, reads the iteration
// limit and then the step count, walks the grid column by column from XLow
// and paints every sample point. The surface is not cleared. Errors are
// thrown as RuntimeError with the points painted before them left on the
// surface.
//
// Every path paints the same calls in the same order and stops at the same
// point with the same error; the options choose only how the sample points
// are computed. A path the processor lacks is replaced by the best it has.
// Regions with sample points beyond 1e19 in magnitude and limits N <= 0 take
// the plain path whatever is chosen. On a surface with a pixel grid, a plot
// that cannot fail computes only the points that stay visible and leaves
// the same picture. With `stats`, the path that ran, its threads and the
// passes it ran are stored there. A stop asked through options.progress
// ends the plot early, without an error. An error names the inputs that led
// to it by their fields' ids (NameFields gives them their labels).
//
// It is the Single engine's plot (bands/SingleEngine.h) of this region with
// these fields.
void PlotRegion(DrawingSurface& surface, const ParameterFields& fields, Region region,
                const PlotOptions& options = {}, PlotStats* stats = nullptr);

}  // namespace quarvel
