#pragma once

#include <optional>

#include "plotting/PlotOptions.h"
#include "plotting/bands/VisiblePoints.h"
#include "plotting/reference/SampleGrid.h"
#include "runtime/core/DrawingSurface.h"

namespace quarvel {

// The two band engines: bands of the grid computed on every thread with a
// kernel of the options' path (a band path: Scalar, Sse2 or Avx2), painted
// as the plain plotter paints. With options.progress they count their
// columns and are stopped; with options.threads 0 they take as many
// threads as the grid is worth, up to every processor, the calling thread
// among them.

// Whether the band engines may plot this grid: both walks end by passing
// their end value (no overflow to raise) and hold values of at most
// kBandValueLimit in magnitude, and the limit is at least 1.
bool BandsCanPlot(const SampleGrid& grid);

// Paints the grid as the plain plotter does, column by column, with
// ColumnDone after each column, computing bands of columns ahead on the
// helper threads. The calling thread paints; it waits for the band it is to
// paint next, or computes one itself meanwhile. Requires BandsCanPlot.
PlotStats PlotBands(DrawingSurface& surface, const SampleGrid& grid, const PlotOptions& options);

// Computes the visible grid of a surface with a pixel grid (every pixel
// column and row at most once) on every thread and has each thread write
// the final colours of its own tiles straight into the target, and their
// outcomes too where the target wants them (WantsOutcomes). Requires
// N >= 1 and values within kBandValueLimit (PlotCannotFail). With `unset`
// (a target that left its pixels to the plot, DrawingSurface::PixelsToSet)
// it also fills every pixel of that grid no point lands on, and publishes
// every pixel, whether the plot ends or stops.
struct UnsetPixels {
    int width = 0;
    int height = 0;
};
PlotStats PlotVisibleBands(PixelTarget& target, Colour foreColor, const VisibleGrid& grid,
                           const PlotOptions& options,
                           std::optional<UnsetPixels> unset = std::nullopt);

}  // namespace quarvel
