#pragma once

#include "plotting/ParameterFields.h"
#include "runtime/DrawingSurface.h"
#include "runtime/Single.h"

namespace quarvel {

// Draws the region (XLow..XHigh, YLow..YHigh) onto the surface: fits the
// view, reads the iteration limit and then the step count, walks the grid
// column by column from XLow and paints every sample point. The surface is
// not cleared. Errors are thrown as RuntimeError with the points painted
// before them left on the surface.
void PlotRegion(DrawingSurface& surface, const ParameterFields& fields, Single XLow, Single XHigh,
                Single YLow, Single YHigh);

}  // namespace quarvel
