#include "plotting/bands/SingleEngine.h"

#include <string>

#include "plotting/PlotProgress.h"
#include "plotting/bands/BandPlotter.h"
#include "plotting/bands/VisiblePoints.h"
#include "plotting/kernel/BandKernel.h"
#include "plotting/reference/PlainPlot.h"
#include "plotting/reference/PlotErrors.h"
#include "plotting/reference/SampleGrid.h"
#include "plotting/reference/ViewFit.h"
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

// The grid step: only S = 0 can fail here, as the view was fitted to
// the same differences.
Single StepOf(Single start, Single end, Integer S, const FieldText& steps) {
    try {
        return GridStep(start, end, S);
    } catch (RuntimeError& error) {
        error.setFields({steps}, kNoStepNote);
        throw;
    }
}

PlotPath ChosenPath(PlotPath asked) {
    if (asked == PlotPath::Automatic || !PathAvailable(asked)) {
        return BestPath();
    }
    return asked;
}

// The grid as a surface with pixels shows it: only the points that stay
// visible, each computed and painted once.
PlotStats PlotVisible(DrawingSurface& surface, const PixelGrid& pixels, const SampleGrid& grid,
                      const PlotOptions& options) {
    const VisibleGrid visible{VisibleColumns(grid.columns, pixels.mapping, pixels.width),
                              VisibleRows(grid.rows, pixels.mapping, pixels.height), grid.N};
    SetColumnsTotal(options.progress, static_cast<std::int64_t>(visible.columns.values.size()));
    PlotStats stats;
    bool unset = false;
    PixelTarget* target = grid.N >= 1 ? surface.PixelsToSet(unset) : nullptr;
    if (target != nullptr) {
        stats = PlotVisibleBands(
            *target, pixels.foreColor, visible, options,
            unset ? std::optional<UnsetPixels>({pixels.width, pixels.height}) : std::nullopt);
        stats.path = options.path;
    } else {
        SampleGrid plain = grid;
        plain.columns = {visible.columns.values, Walk::Ending::PassedEnd};
        plain.rows = {visible.rows.values, Walk::Ending::PassedEnd};
        stats = PlotPlain(surface, plain, options.progress);
    }
    stats.points =
        static_cast<std::uint64_t>(visible.columns.values.size()) * visible.rows.values.size();
    stats.stopped = StopAsked(options.progress);
    return stats;
}

PlotStats PlotEveryPoint(DrawingSurface& surface, const SampleGrid& grid,
                         const PlotOptions& options) {
    SetColumnsTotal(options.progress, static_cast<std::int64_t>(grid.columns.values.size()));
    if (options.path != PlotPath::Plain && BandsCanPlot(grid)) {
        PlotStats stats = PlotBands(surface, grid, options);
        stats.path = options.path;
        stats.points =
            static_cast<std::uint64_t>(grid.columns.values.size()) * grid.rows.values.size();
        stats.stopped = StopAsked(options.progress);
        return stats;
    }
    return PlotPlain(surface, grid, options.progress);
}

}  // namespace

SingleEngine::SingleEngine(const ParameterFields& fields, Region region)
    : fields_(fields), region_(region) {}

SingleEngine::SingleEngine(std::unique_ptr<CopiedFields> copy, Region region)
    : copy_(std::move(copy)), fields_(*copy_), region_(region) {}

std::unique_ptr<SingleEngine> SingleEngine::CopyingTexts(const ParameterFields& fields,
                                                         Region region) {
    return std::unique_ptr<SingleEngine>(
        new SingleEngine(std::make_unique<CopiedFields>(fields), region));
}

PlotStats SingleEngine::Plot(DrawingSurface& surface, const PlotOptions& asked) const {
    const auto [XLow, XHigh, YLow, YHigh] = region_;
    const ViewCorners view = view_ ? *view_ : FitView(XLow, XHigh, YLow, YHigh);
    surface.Scale(view.x1, view.y1, view.x2, view.y2);

    SampleGrid grid;
    grid.region = region_;
    grid.iterations = fields_.IterationsText();
    grid.N = FieldToInteger(grid.iterations);
    const FieldText steps = fields_.StepsText();
    const Integer S = FieldToInteger(steps);

    // The differences are formed anew here, in double, not taken from the view.
    const Single dx = StepOf(XLow, XHigh, S, steps);
    const Single dy = StepOf(YLow, YHigh, S, steps);

    grid.columns = Walk::Counted(XLow, XHigh, dx);
    RefuseEndlessWalk(grid.columns, "x", S);
    if (grid.columns.values.empty()) {
        return {};
    }
    grid.rows = Walk::Counted(YLow, YHigh, dy);
    RefuseEndlessWalk(grid.rows, "y", S);

    PlotOptions options = asked;
    options.path = ChosenPath(asked.path);
    const std::optional<PixelGrid> pixels = surface.Grid();
    if (pixels && options.skipHidden && options.path != PlotPath::Plain && PlotCannotFail(grid)) {
        return PlotVisible(surface, *pixels, grid, options);
    }
    return PlotEveryPoint(surface, grid, options);
}

}  // namespace quarvel
