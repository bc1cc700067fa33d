#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>

#include "colour/Colouring.h"
#include "colour/Outcomes.h"
#include "deep/DeepEngine.h"
#include "deep/DeepPaint.h"
#include "deep/DeepScene.h"
#include "plotting/Engine.h"
#include "scene/Scene.h"

namespace quarvel::deep {

// What the deep plots that share it (a window's, one after another) keep
// of the last of them: its outcomes, to be coloured again without
// computing them again. Any thread, at any time; never waits for a plot.
class DeepFrames {
  public:
    // Null outcomes before the first plot; complete unless that plot
    // stopped (then its completed rows, the others kOutcomeUnpainted). The
    // outcomes are never written again.
    struct Frame {
        std::shared_ptr<const Outcomes> outcomes;
        bool complete = false;
        DeepStats stats;  // the engine's figures of that plot
    };
    Frame Last() const;
    void Keep(Frame frame);

  private:
    mutable std::mutex lock_;  // held only to hand a frame over
    Frame last_;
};

// The deep engine's one way in, for the display window and the batch render
// alike. Behind the plotter's engine seam: the scene's view (its centre,
// extent and limit) drawn on a surface with a pixel grid, one sample per
// pixel, whatever size the scene names (the size of the area the surface
// shows is taken, which its grid may exceed). The surface's view
// becomes its pixels (0, 0)-(width, height): Singles cannot hold a deep
// view's coordinates. The engine fills an Outcomes buffer, which the
// colouring (by default the deep engine's, never escaped in the surface's
// ForeColor) turns into pixels. On a surface that takes pixels straight,
// each row is coloured onto it by the thread that completes it, as soon as
// it is complete, and the progress counts rows; a stopped plot leaves the
// rows it completed. A colouring that needs the whole picture (the
// default: equal area) shows the rows by its gradient over the limit
// meanwhile, then colours the picture again on the pool once it is there. The orbit is kept between plots of the same engine
// (see DeepEngine), the last plot's outcomes in its DeepFrames (its own,
// or one that the plots of a window share); plots of one engine run one at
// a time.
class DeepSurfaceEngine : public Engine {
  public:
    explicit DeepSurfaceEngine(DeepScene scene, Colouring colouring = DeepColouring(),
                               std::shared_ptr<DeepFrames> frames = nullptr);

    // Stops through options.progress, which counts the rows done. Throws
    // DeepSceneError for a bad scene, RuntimeError (an invalid call)
    // for a surface without a pixel grid.
    PlotStats Plot(DrawingSurface& surface, const PlotOptions& options) const override;

    // The scene at its own size as counts (height x width, row-major from
    // the top, as DeepEngine::Render fills them), for a render that keeps
    // them; deep/DeepPaint.h colours them as Plot does. Throws
    // DeepSceneError for a bad scene, std::bad_alloc when memory runs out.
    void RenderCounts(std::span<std::int32_t> counts) const;
    // The same into the count plane of `outcomes` (DeepEngine::Render).
    void RenderOutcomes(Outcomes& outcomes) const;

    // A zoom's frames about this scene's centre: the reference orbit made
    // once, for the deepest frame (DeepEngine::ShareOrbitFor), then each
    // frame's counts with it, equal to that frame's render on its own.
    // `rowDone` as DeepOptions::rowDone.
    void ShareOrbitFor(const DeepScene& deepest) const;
    void RenderFrameCounts(const DeepScene& frame, std::span<std::int32_t> counts,
                           std::function<void(int row)> rowDone) const;

    const DeepScene& Scene() const { return scene_; }
    const Colouring& ColouringOfPlots() const { return colouring_; }
    // What the last plot kept (DeepFrames::Last).
    DeepFrames::Frame LastFrame() const { return frames_->Last(); }

  private:
    DeepScene scene_;
    Colouring colouring_;
    std::unique_ptr<std::mutex> lock_;  // one plot at a time
    std::unique_ptr<DeepEngine> engine_;
    std::shared_ptr<DeepFrames> frames_;
};

// A scene read back from its entries (ReadScene), a deep one also checked
// as this engine checks its scenes, so that a bookmark it would refuse is
// refused as it is opened ("its view cannot be drawn: ...").
SceneReading ReadDrawableScene(const SceneEntries& entries);

}  // namespace quarvel::deep
