#include "deep/DeepSurfaceEngine.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include "colour/ColourPass.h"
#include "plotting/PlotProgress.h"
#include "runtime/core/Concat.h"
#include "runtime/core/RuntimeError.h"

namespace quarvel::deep {

DeepFrames::Frame DeepFrames::Last() const {
    const std::lock_guard<std::mutex> guard(lock_);
    return last_;
}

void DeepFrames::Keep(Frame frame) {
    const std::lock_guard<std::mutex> guard(lock_);
    last_ = std::move(frame);
}

DeepSurfaceEngine::DeepSurfaceEngine(DeepScene scene, Colouring colouring,
                                     std::shared_ptr<DeepFrames> frames)
    : scene_(std::move(scene)),
      colouring_(colouring),
      lock_(std::make_unique<std::mutex>()),
      engine_(std::make_unique<DeepEngine>()),
      frames_(frames ? std::move(frames) : std::make_shared<DeepFrames>()) {}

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
    // A bad scene is reported as such before anything is allocated for it.
    static_cast<void>(ParseDeepScene(scene));
    // The rows count as the plot's columns: the progress goes by rows.
    SetColumnsTotal(options.progress, height);

    const std::lock_guard<std::mutex> guard(*lock_);
    const auto outcomes =
        std::make_shared<Outcomes>(width, height, scene.limit, OutcomePlanes{}, options.threads);
    // Rows go on the screen as they complete; a colouring that needs the
    // whole picture shows them by its gradient over the limit meanwhile,
    // and colours the picture again once it is there.
    const bool whole = NeedsWholePicture(colouring_);
    Colouring rowColouring = colouring_;
    if (whole) {
        rowColouring.transfer = Transfer::Log;
    }
    const ColourPass pass(*outcomes, rowColouring, grid.foreColor);
    // What of the picture lands on the grid.
    const int shownWidth = std::min(width, grid.width);
    const int shownHeight = std::min(height, grid.height);
    PixelTarget* target = surface.DirectPixels();
    // Row j is complete: set by the one thread that completed it, read once
    // the render has returned.
    std::vector<std::uint8_t> rowComplete(static_cast<std::size_t>(height), 0);
    std::mutex failureLock;
    std::exception_ptr failure;
    DeepOptions deepOptions;
    deepOptions.threads = options.threads;
    deepOptions.rowDone = [&](int j) {
        rowComplete[static_cast<std::size_t>(j)] = 1;
        // Each row goes on the screen as soon as its counts are all there,
        // coloured by the thread that completed it.
        if (target != nullptr && j < shownHeight && shownWidth > 0) {
            try {
                pass.RunHere({0, j, shownWidth, 1}, *target);
            } catch (...) {
                const std::lock_guard<std::mutex> failed(failureLock);
                if (!failure) {
                    failure = std::current_exception();
                }
            }
        }
        CountColumns(options.progress, 1);
    };
    PlotStats stats;
    stats.path = PlotPath::Automatic;
    const DeepOutcome outcome = engine_->Render(scene, *outcomes, StopFlag(options.progress),
                                                deepOptions);
    stats.threads = engine_->Stats().threads;
    if (failure) {
        std::rethrow_exception(failure);
    }
    if (outcome == DeepOutcome::Stopped) {
        // Only the rows that were shown are kept: a row the stop cut short
        // may hold some of its counts.
        for (int j = 0; j < height; ++j) {
            if (rowComplete[static_cast<std::size_t>(j)] == 0) {
                outcomes->ClearRows(j, j + 1);
            }
        }
        if (whole && target != nullptr && shownWidth > 0) {
            ColourPass(*outcomes, colouring_, grid.foreColor)
                .Run({0, 0, shownWidth, shownHeight}, *target, options.threads);
        }
        frames_->Keep({outcomes, false, engine_->Stats()});
        stats.stopped = true;
        return stats;
    }
    stats.points = outcomes->Pixels();
    if (whole && target != nullptr && shownWidth > 0) {
        ColourPass(*outcomes, colouring_, grid.foreColor)
            .Run({0, 0, shownWidth, shownHeight}, *target, options.threads);
    }
    if (target == nullptr) {
        const ColourPass pass(*outcomes, colouring_, grid.foreColor);
        // Point by point, in the surface's user units: pixel centres.
        for (int j = 0; j < height; ++j) {
            for (int i = 0; i < width; ++i) {
                if (const std::optional<Colour> colour = pass.ColourAt(i, j)) {
                    surface.PSet(static_cast<Single>(i) + 0.5f, static_cast<Single>(j) + 0.5f,
                                 *colour);
                }
            }
        }
    }
    frames_->Keep({outcomes, true, engine_->Stats()});
    return stats;
}

void DeepSurfaceEngine::RenderCounts(std::span<std::int32_t> counts) const {
    const std::lock_guard<std::mutex> guard(*lock_);
    engine_->Render(scene_, counts);
}

void DeepSurfaceEngine::RenderOutcomes(Outcomes& outcomes) const {
    const std::lock_guard<std::mutex> guard(*lock_);
    engine_->Render(scene_, outcomes);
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
