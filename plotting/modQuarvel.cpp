#include "plotting/modQuarvel.h"

#include <string>

#include "plotting/BandPlotter.h"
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

void ThrowIfOverflows(const Walk& walk) {
    if (walk.ending == Walk::Ending::Overflows) {
        throw RuntimeError::OverflowError();
    }
}

bool StopAsked(const PlotOptions& options) {
    return options.progress != nullptr && options.progress->stop.load(std::memory_order_relaxed);
}

// One point at a time, each painted as soon as it is known: the reference.
PlotStats PlotPlain(DrawingSurface& surface, const std::vector<Single>& columns, const Walk& rows,
                    Integer N, const PlotOptions& options) {
    PlotStats stats;
    for (const Single x : columns) {
        if (StopAsked(options)) {
            stats.stopped = true;
            return stats;
        }
        for (const Single y : rows.values) {
            const PointOutcome outcome = SamplePoint(x, y, N);
            PaintOutcome(surface, x, y, outcome, N);
            if (!outcome.inDisc && outcome.n > 0) {
                stats.passes += static_cast<std::uint64_t>(outcome.n);
            }
        }
        stats.points += rows.values.size();
        // The counter's next addition is where an overflow arises.
        ThrowIfOverflows(rows);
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
                      const Walk& rows, Integer N, PlotPath path, const PlotOptions& options) {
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
        stats = PlotPlain(surface, visibleColumns.values, visible, N, options);
    }
    stats.points =
        static_cast<std::uint64_t>(visibleColumns.values.size()) * visibleRows.values.size();
    stats.stopped = StopAsked(options);
    return stats;
}

}  // namespace

void PlotRegion(DrawingSurface& surface, const ParameterFields& fields, Region region,
                const PlotOptions& options, PlotStats* stats) {
    const auto [XLow, XHigh, YLow, YHigh] = region;
    const ViewCorners view = FitView(XLow, XHigh, YLow, YHigh);
    surface.Scale(view.x1, view.y1, view.x2, view.y2);

    const Integer N = FieldToInteger(fields.IterationsText());
    const Integer S = FieldToInteger(fields.StepsText());

    // The differences are formed anew here, in double, not taken from the view.
    const Single dx = Store(Divide(static_cast<double>(XHigh) - XLow, S));
    const Single dy = Store(Divide(static_cast<double>(YHigh) - YLow, S));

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
        result = PlotVisible(surface, *grid, columns, rows, N, path, options);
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
            result = PlotPlain(surface, columns.values, rows, N, options);
            if (!result.stopped) {
                ThrowIfOverflows(columns);
            }
        }
    }
    if (stats) {
        *stats = result;
    }
}

}  // namespace quarvel
