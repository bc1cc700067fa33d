#pragma once

#include "plotting/ParameterFields.h"
#include "plotting/PlotOptions.h"
#include "runtime/core/DrawingSurface.h"
#include "runtime/core/Single.h"

namespace quarvel {

// Draws the region (XLow..XHigh, YLow..YHigh) onto the surface: fits the
// view, reads the iteration limit and then the step count, walks the grid
// column by column from XLow and paints every sample point. The surface is
// not cleared. Errors are thrown as RuntimeError with the points painted
// before them left on the surface.
//
// Every path paints the same calls in the same order and stops at the same
// point with the same error; the options choose only how the sample points
// are computed. A path the processor lacks is replaced by the best it has.
// Regions with sample points beyond 1e19 in magnitude and limits N <= 0 take
// the plain path whatever is chosen. With `stats`, the path that ran, its
// threads and the passes it ran are stored there.
void PlotRegion(DrawingSurface& surface, const ParameterFields& fields, Single XLow, Single XHigh,
                Single YLow, Single YHigh, const PlotOptions& options = {},
                PlotStats* stats = nullptr);

}  // namespace quarvel
