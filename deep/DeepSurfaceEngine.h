#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>

#include "deep/DeepEngine.h"
#include "deep/DeepScene.h"
#include "plotting/Engine.h"
#include "scene/Scene.h"

namespace quarvel::deep {

// The deep engine's one way in, for the display window and the batch render
// alike. Behind the plotter's engine seam: the scene's view (its centre,
// extent and limit) drawn on a surface with a pixel grid, one sample per
// pixel, whatever size the scene names (the size of the area the surface
// shows is taken, which its grid may exceed). The surface's view
// becomes its pixels (0, 0)-(width, height): Singles cannot hold a deep
// view's coordinates. The colours are the default engine's rule, never
// escaped in the surface's ForeColor. On a surface that takes pixels
// straight, each row goes on it as soon as it is complete, and the
// progress counts rows; a stopped plot leaves the rows it completed. The
// orbit is kept between plots of the same engine (see DeepEngine); plots
// of one engine run one at a time.
class DeepSurfaceEngine : public Engine {
  public:
    explicit DeepSurfaceEngine(DeepScene scene);

    // Stops through options.progress, which counts the rows done. Throws
    // DeepSceneError for a bad scene, RuntimeError (an invalid call)
    // for a surface without a pixel grid.
    PlotStats Plot(DrawingSurface& surface, const PlotOptions& options) const override;

    // The scene at its own size as counts (height x width, row-major from
    // the top, as DeepEngine::Render fills them), for a render that keeps
    // them; deep/DeepPaint.h colours them as Plot does. Throws
    // DeepSceneError for a bad scene, std::bad_alloc when memory runs out.
    void RenderCounts(std::span<std::int32_t> counts) const;

    // A zoom's frames about this scene's centre: the reference orbit made
    // once, for the deepest frame (DeepEngine::ShareOrbitFor), then each
    // frame's counts with it, equal to that frame's render on its own.
    // `rowDone` as DeepOptions::rowDone.
    void ShareOrbitFor(const DeepScene& deepest) const;
    void RenderFrameCounts(const DeepScene& frame, std::span<std::int32_t> counts,
                           std::function<void(int row)> rowDone) const;

    const DeepScene& Scene() const { return scene_; }

  private:
    DeepScene scene_;
    std::unique_ptr<std::mutex> lock_;
    std::unique_ptr<DeepEngine> engine_;
};

// A scene read back from its entries (ReadScene), a deep one also checked
// as this engine checks its scenes, so that a bookmark it would refuse is
// refused as it is opened ("its view cannot be drawn: ...").
SceneReading ReadDrawableScene(const SceneEntries& entries);

}  // namespace quarvel::deep
