#include "deep/DeepSurfaceEngine.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "deep/DeepPaint.h"
#include "plotting/PlotProgress.h"
#include "runtime/core/Concat.h"
#include "runtime/core/RuntimeError.h"

namespace quarvel::deep {

namespace {

// Row j of the counts in the target's pixels 0 .. width - 1, published.
void PaintRow(std::span<const std::int32_t> counts, int countsWidth, int j, int width,
              std::int32_t limit, Colour foreColor, PixelTarget& target) {
    const int rows[] = {j};
    for (int i = 0; i < width; ++i) {
        const Colour colour[] = {
            DeepColour(counts[static_cast<std::size_t>(j) * static_cast<std::size_t>(countsWidth) +
                              static_cast<std::size_t>(i)],
                       limit, foreColor)};
        target.WriteColumn(i, rows, colour);
    }
    target.Publish(0, width - 1, j, j);
}

}  // namespace

DeepSurfaceEngine::DeepSurfaceEngine(DeepScene scene)
    : scene_(std::move(scene)),
      lock_(std::make_unique<std::mutex>()),
      engine_(std::make_unique<DeepEngine>()) {}

PlotStats DeepSurfaceEngine::Plot(DrawingSurface& surface, const PlotOptions& options) const {
    // A unit view first: its pixels per unit are the size of the area the
    // surface shows (its grid may be larger: an image that only grows).
    surface.Scale(0, 0, 1, 1);
    const std::optional<PixelGrid> unit = surface.Grid();
    if (!unit) {
        throw RuntimeError::InvalidCallError("the deep engine draws only on a surface of pixels");
    }
    const double across = std::round(unit->mapping.pixelsPerUnitX());
    const double down = std::round(unit->mapping.pixelsPerUnitY());
    if (!(across >= 1 && down >= 1 && across <= 1 << 30 && down <= 1 << 30)) {
        throw RuntimeError::InvalidCallError("the deep engine draws only on a surface of pixels");
    }
    const int width = static_cast<int>(across), height = static_cast<int>(down);
    surface.Scale(0, 0, static_cast<Single>(width), static_cast<Single>(height));
    const PixelGrid grid = *surface.Grid();
    DeepScene scene = scene_;
    scene.width = width;
    scene.height = height;
    // The rows count as the plot's columns: the progress goes by rows.
    SetColumnsTotal(options.progress, height);

    std::vector<std::int32_t> counts(static_cast<std::size_t>(width) * height);
    // What of the picture lands on the grid.
    const int shownWidth = std::min(width, grid.width);
    const int shownHeight = std::min(height, grid.height);
    PixelTarget* target = surface.DirectPixels();
    DeepOptions deepOptions;
    deepOptions.threads = options.threads;
    deepOptions.rowDone = [&](int j) {
        // Each row goes on the screen as soon as its counts are all there.
        if (target != nullptr && j < shownHeight && shownWidth > 0) {
            PaintRow(counts, width, j, shownWidth, scene.limit, grid.foreColor, *target);
        }
        CountColumns(options.progress, 1);
    };
    PlotStats stats;
    stats.path = PlotPath::Automatic;
    {
        const std::lock_guard<std::mutex> guard(*lock_);
        const DeepOutcome outcome =
            engine_->Render(scene, counts, StopFlag(options.progress), deepOptions);
        stats.threads = engine_->Stats().threads;
        if (outcome == DeepOutcome::Stopped) {
            stats.stopped = true;
            return stats;
        }
    }
    stats.points = counts.size();
    if (target == nullptr) {
        // Point by point, in the surface's user units: pixel centres.
        for (int j = 0; j < height; ++j) {
            for (int i = 0; i < width; ++i) {
                const std::int32_t count = counts[static_cast<std::size_t>(j) * width + i];
                const Single x = static_cast<Single>(i) + 0.5f, y = static_cast<Single>(j) + 0.5f;
                if (count < 0) {
                    surface.PSet(x, y);
                } else {
                    surface.PSet(x, y, DeepColour(count, scene.limit, grid.foreColor));
                }
            }
        }
    }
    return stats;
}

void DeepSurfaceEngine::RenderCounts(std::span<std::int32_t> counts) const {
    const std::lock_guard<std::mutex> guard(*lock_);
    engine_->Render(scene_, counts);
}

void DeepSurfaceEngine::ShareOrbitFor(const DeepScene& deepest) const {
    const std::lock_guard<std::mutex> guard(*lock_);
    engine_->ShareOrbitFor(deepest);
}

void DeepSurfaceEngine::RenderFrameCounts(const DeepScene& frame, std::span<std::int32_t> counts,
                                          std::function<void(int row)> rowDone) const {
    const std::lock_guard<std::mutex> guard(*lock_);
    DeepOptions options;
    options.rowDone = std::move(rowDone);
    engine_->Render(frame, counts, nullptr, options);
}

SceneReading ReadDrawableScene(const SceneEntries& entries) {
    SceneReading reading = ReadScene(entries);
    if (reading.scene && reading.scene->deep) {
        const DeepPlace& place = *reading.scene->deep;
        try {
            ParseDeepScene({place.centreRe, place.centreIm, place.extent, 1, 1,
                            reading.scene->deepIterations});
        } catch (const DeepSceneError& error) {
            return {std::nullopt, Concat({"its view cannot be drawn: ", error.what()})};
        }
    }
    return reading;
}

}  // namespace quarvel::deep
