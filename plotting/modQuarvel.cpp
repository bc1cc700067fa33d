#include "plotting/modQuarvel.h"

#include <string>

#include "plotting/BandPlotter.h"
#include "plotting/SamplePoint.h"
#include "plotting/ViewFit.h"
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

// One point at a time, each painted as soon as it is known: the reference.
PlotStats PlotPlain(DrawingSurface& surface, const Walk& columns, const Walk& rows, Integer N) {
    PlotStats stats;
    for (const Single x : columns.values) {
        for (const Single y : rows.values) {
            const PointOutcome outcome = SamplePoint(x, y, N);
            PaintOutcome(surface, x, y, outcome, N);
            if (!outcome.inDisc && outcome.n > 0) {
                stats.passes += static_cast<std::uint64_t>(outcome.n);
            }
        }
        // The counter's next addition is where an overflow arises.
        ThrowIfOverflows(rows);
        surface.ColumnDone();
    }
    ThrowIfOverflows(columns);
    return stats;
}

}  // namespace

void PlotRegion(DrawingSurface& surface, const ParameterFields& fields, Single XLow, Single XHigh,
                Single YLow, Single YHigh, const PlotOptions& options, PlotStats* stats) {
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

    PlotPath path = options.path;
    if (path == PlotPath::Automatic || !PathAvailable(path)) {
        path = BestPath();
    }
    PlotStats result;
    if (path != PlotPath::Plain && BandsCanPlot(columns, rows, N)) {
        result = PlotBands(surface, columns, rows, N, KernelFor(path), options.threads,
                           options.detectCycles);
        result.path = path;
    } else {
        result = PlotPlain(surface, columns, rows, N);
    }
    if (stats) {
        *stats = result;
    }
}

}  // namespace quarvel
