#pragma once

#include "plotting/BandKernel.h"
#include "plotting/PlotProgress.h"
#include "plotting/VisiblePoints.h"
#include "plotting/Walk.h"
#include "runtime/core/DrawingSurface.h"

namespace quarvel {

// Whether the band engine may plot these walks: both end by passing their
// end value (no overflow to raise) and hold values of at most
// kBandValueLimit in magnitude, and the limit is at least 1.
bool BandsCanPlot(const Walk& columns, const Walk& rows, Integer N);

// How a band plot runs: its kernel, the threads that compute (the calling
// thread among them; 0: as many as the grid is worth, up to every
// processor), the repeat test (left out for small limits, where it does not
// pay) and, when given, where it reports its columns and is told to stop.
struct BandSettings {
    BandKernel kernel = nullptr;
    int threads = 0;
    bool detectCycles = true;
    PlotProgress* progress = nullptr;
};

// Paints the grid of the two walks as the plain plotter does, column by
// column, with ColumnDone after each column, computing bands of columns
// ahead on the helper threads. The calling thread paints; it waits for the
// band it is to paint next, or computes one itself meanwhile. Requires
// BandsCanPlot.
PlotStats PlotBands(DrawingSurface& surface, const Walk& columns, const Walk& rows, Integer N,
                    const BandSettings& settings);

// Computes the visible grid of a surface with a pixel grid (every pixel
// column and row at most once) on every thread and has each thread write
// the final colours of its own bands straight into the target. Requires
// N >= 1 and values within kBandValueLimit (PlotCannotFail).
PlotStats PlotVisibleBands(PixelTarget& target, Colour foreColor, const VisibleWalk& columns,
                           const VisibleWalk& rows, Integer N, const BandSettings& settings);

}  // namespace quarvel
