#pragma once

#include <memory>
#include <mutex>

#include "colour/Colouring.h"
#include "colour/Outcomes.h"
#include "deep/DeepEngine.h"
#include "deep/DeepPaint.h"
#include "deep/DeepScene.h"
#include "plotting/Engine.h"

namespace quarvel::deep {

// The deep engine behind the plotter's engine seam: the scene's view (its
// centre, extent and limit) drawn on a surface with a pixel grid, one
// sample per pixel, whatever size the scene names (the size of the area the
// surface shows is taken, which its grid may exceed). The surface's view
// becomes its pixels (0, 0)-(width, height): Singles cannot hold a deep
// view's coordinates. The engine fills an Outcomes buffer, which the
// colouring (by default the deep engine's, never escaped in the surface's
// ForeColor) turns into pixels. On a surface that takes pixels straight,
// each row is coloured onto it by the thread that completes it, as soon as
// it is complete, and the progress counts rows; a stopped plot leaves the
// rows it completed. The orbit is kept between plots of the same engine
// (see DeepEngine), and so are the last plot's outcomes (LastFrame), to be
// coloured again without computing them again; plots of one engine run one
// at a time.
class DeepSurfaceEngine : public Engine {
  public:
    explicit DeepSurfaceEngine(DeepScene scene, Colouring colouring = DeepColouring());

    // Stops through options.progress, which counts the rows done. Throws
    // DeepSceneError for a bad scene, RuntimeError (an invalid call)
    // for a surface without a pixel grid.
    PlotStats Plot(DrawingSurface& surface, const PlotOptions& options) const override;

    const DeepScene& Scene() const { return scene_; }
    const Colouring& ColouringOfPlots() const { return colouring_; }

    // What the last plot kept: its outcomes (null before the first plot),
    // complete unless it stopped (then its completed rows, the others
    // kOutcomeUnpainted), and the engine's figures. The outcomes are never written again. Any thread, at any
    // time; never waits for a plot.
    struct Frame {
        std::shared_ptr<const Outcomes> outcomes;
        bool complete = false;
        DeepStats stats;
    };
    Frame LastFrame() const;

  private:
    void Keep(Frame frame) const;

    DeepScene scene_;
    Colouring colouring_;
    std::unique_ptr<std::mutex> lock_;  // one plot at a time
    std::unique_ptr<DeepEngine> engine_;
    // Held only to hand the last frame over.
    std::unique_ptr<std::mutex> keptLock_;
    std::unique_ptr<Frame> kept_;
};

}  // namespace quarvel::deep
