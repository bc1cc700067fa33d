#pragma once

#include "plotting/BandKernel.h"
#include "plotting/Walk.h"
#include "runtime/core/DrawingSurface.h"

namespace quarvel {

// Whether the band engine may plot these walks: both end by passing their
// end value (no overflow to raise) and hold values of at most
// kBandValueLimit in magnitude, and the limit is at least 1.
bool BandsCanPlot(const Walk& columns, const Walk& rows, Integer N);

// Paints the grid of the two walks as the plain plotter does, column by
// column, with ColumnDone after each column, computing bands of columns
// ahead on up to `threads` threads (the calling thread among them; 0: as
// many as the grid is worth, up to every processor). The
// calling thread paints; it waits for the band it is to paint next, or
// computes one itself meanwhile. The repeat test (detectCycles) is left
// out for small limits, where it does not pay. Requires BandsCanPlot.
PlotStats PlotBands(DrawingSurface& surface, const Walk& columns, const Walk& rows, Integer N,
                    BandKernel kernel, int threads, bool detectCycles);

}  // namespace quarvel
