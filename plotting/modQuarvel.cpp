#include "plotting/modQuarvel.h"

#include <string>

#include "plotting/BandPlotter.h"
#include "plotting/PlotErrors.h"
#include "plotting/PlotProgress.h"
#include "plotting/SamplePoint.h"
#include "plotting/ViewFit.h"
#include "plotting/VisiblePoints.h"
#include "plotting/Walk.h"
#include "runtime/core/Arithmetic.h"
#include "runtime/core/RuntimeError.h"

namespace quarvel {

namespace {

// A walk that could never end is refused before anything is painted.
void RefuseEndlessWalk(const Walk& walk, const char* axis, Integer S) {
    if (walk.ending != Walk::Ending::CannotAdvance) {
        return;
    }
    throw RuntimeError::InvalidCallError(
        std::string("The region is too narrow in ") + axis + " for " + std::to_string(S) +
        " steps at single precision: the " + axis +
        " step no longer moves the walk. Choose a wider region or fewer steps.");
}

// The counter's next addition is where the overflow arises: it names the
// values of the walk's axis.
void ThrowIfOverflows(const Walk& walk, const Region& region, unsigned axis, const char* what) {
    if (walk.ending == Walk::Ending::Overflows) {
        RuntimeError error = RuntimeError::OverflowError();
        error.setFields(RegionFields(region, axis), TooLargeNote(what));
        throw error;
    }
}

bool StopAsked(const PlotOptions& options) {
    return options.progress != nullptr && options.progress->stop.load(std::memory_order_relaxed);
}

// One point at a time, each painted as soon as it is known: the reference.
// An error names the fields that led to it: the region and, for a limit
// of 0, the iterations.
PlotStats PlotPlain(DrawingSurface& surface, const std::vector<Single>& columns, const Walk& rows,
                    Integer N, const PlotOptions& options, const Region& region,
                    const FieldText& iterations) {
    PlotStats stats;
    for (const Single x : columns) {
        if (StopAsked(options)) {
            stats.stopped = true;
            return stats;
        }
        for (const Single y : rows.values) {
            PointOutcome outcome;
            try {
                outcome = SamplePoint(x, y, N);
            } catch (RuntimeError& error) {
                NameFarOutPoint(error, region, x, y);
                throw;
            }
            try {
                PaintOutcome(surface, x, y, outcome, N);
            } catch (RuntimeError& error) {
                // Outside the disc the colour is formed before any paint.
                if (N == 0 && !outcome.inDisc) {
                    error.setFields({iterations}, kNoIterationNote);
                }
                throw;
            }
            if (!outcome.inDisc && outcome.n > 0) {
                stats.passes += static_cast<std::uint64_t>(outcome.n);
            }
        }
        stats.points += rows.values.size();
        ThrowIfOverflows(rows, region, kYValues, "The y value after the last row");
        surface.ColumnDone();
        if (options.progress != nullptr) {
            options.progress->columnsDone.fetch_add(1, std::memory_order_relaxed);
        }
    }
    return stats;
}

PlotPath ChosenPath(const PlotOptions& options) {
    if (options.path == PlotPath::Automatic || !PathAvailable(options.path)) {
        return BestPath();
    }
    return options.path;
}

void SetTotal(const PlotOptions& options, std::size_t columns) {
    if (options.progress != nullptr) {
        options.progress->columnsTotal.store(static_cast<std::int64_t>(columns));
    }
}

// The grid as a surface with pixels shows it: only the points that stay
// visible, each computed and painted once.
PlotStats PlotVisible(DrawingSurface& surface, const PixelGrid& grid, const Walk& columns,
                      const Walk& rows, Integer N, PlotPath path, const PlotOptions& options,
                      const Region& region, const FieldText& iterations) {
    const VisibleWalk visibleColumns = VisibleColumns(columns, grid.mapping, grid.width);
    const VisibleWalk visibleRows = VisibleRows(rows, grid.mapping, grid.height);
    SetTotal(options, visibleColumns.values.size());
    PixelTarget* target = surface.DirectPixels();
    PlotStats stats;
    if (N >= 1 && target != nullptr && path != PlotPath::Plain) {
        stats = PlotVisibleBands(
            *target, grid.foreColor, visibleColumns, visibleRows, N,
            {KernelFor(path), options.threads, options.detectCycles, options.progress});
        stats.path = path;
    } else {
        Walk visible;
        visible.values = visibleRows.values;
        stats = PlotPlain(surface, visibleColumns.values, visible, N, options, region, iterations);
    }
    stats.points =
        static_cast<std::uint64_t>(visibleColumns.values.size()) * visibleRows.values.size();
    stats.stopped = StopAsked(options);
    return stats;
}

// [(end - start) / S]: only S = 0 can fail here, as the view was fitted to
// the same differences.
Single StepOf(Single start, Single end, Integer S, const FieldText& steps) {
    try {
        return Store(Divide(static_cast<double>(end) - start, S));
    } catch (RuntimeError& error) {
        error.setFields({steps}, kNoStepNote);
        throw;
    }
}

}  // namespace

void PlotRegion(DrawingSurface& surface, const ParameterFields& fields, Region region,
                const PlotOptions& options, PlotStats* stats) {
    const auto [XLow, XHigh, YLow, YHigh] = region;
    const ViewCorners view = FitView(XLow, XHigh, YLow, YHigh);
    surface.Scale(view.x1, view.y1, view.x2, view.y2);

    const FieldText iterations = fields.IterationsText();
    const Integer N = FieldToInteger(iterations);
    const FieldText steps = fields.StepsText();
    const Integer S = FieldToInteger(steps);

    // The differences are formed anew here, in double, not taken from the view.
    const Single dx = StepOf(XLow, XHigh, S, steps);
    const Single dy = StepOf(YLow, YHigh, S, steps);

    const Walk columns = Walk::Counted(XLow, XHigh, dx);
    RefuseEndlessWalk(columns, "x", S);
    if (columns.values.empty()) {
        return;
    }
    const Walk rows = Walk::Counted(YLow, YHigh, dy);
    RefuseEndlessWalk(rows, "y", S);

    const PlotPath path = ChosenPath(options);
    const std::optional<PixelGrid> grid = surface.Grid();
    PlotStats result;
    if (grid && options.skipHidden && path != PlotPath::Plain && PlotCannotFail(columns, rows, N)) {
        result = PlotVisible(surface, *grid, columns, rows, N, path, options, region, iterations);
    } else {
        SetTotal(options, columns.values.size());
        if (path != PlotPath::Plain && BandsCanPlot(columns, rows, N)) {
            result = PlotBands(
                surface, columns, rows, N,
                {KernelFor(path), options.threads, options.detectCycles, options.progress});
            result.path = path;
            result.points = static_cast<std::uint64_t>(columns.values.size()) * rows.values.size();
            result.stopped = StopAsked(options);
        } else {
            result = PlotPlain(surface, columns.values, rows, N, options, region, iterations);
            if (!result.stopped) {
                ThrowIfOverflows(columns, region, kXValues, "The x value after the last column");
            }
        }
    }
    if (stats) {
        *stats = result;
    }
}

}  // namespace quarvel
