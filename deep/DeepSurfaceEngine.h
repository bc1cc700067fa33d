#pragma once

#include <memory>
#include <mutex>

#include "deep/DeepEngine.h"
#include "deep/DeepScene.h"
#include "plotting/Engine.h"

namespace quarvel::deep {

// The deep engine behind the plotter's engine seam: the scene's view (its
// centre, extent and limit) drawn on a surface with a pixel grid, one
// sample per pixel, whatever size the scene names (the size of the area the
// surface shows is taken, which its grid may exceed). The surface's view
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

    const DeepScene& Scene() const { return scene_; }

  private:
    DeepScene scene_;
    std::unique_ptr<std::mutex> lock_;
    std::unique_ptr<DeepEngine> engine_;
};

}  // namespace quarvel::deep
