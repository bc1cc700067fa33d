#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "colour/Colouring.h"
#include "colour/Outcomes.h"
#include "deep/DeepSurfaceEngine.h"
#include "plotting/ClientSize.h"
#include "plotting/bands/CountsSurface.h"
#include "runtime/core/DrawingSurface.h"

namespace quarvel {

// The display window's colouring and the outcomes of the picture it shows,
// kept so that another colouring re-colours the picture without computing
// it again. The deep engine's plots keep theirs in a DeepFrames shared
// with them; a default-engine plot keeps its counts only when its
// colouring is not the red rule (the plot then draws through a
// CountsSurface: its paints are unchanged, its counts kept beside them,
// and the picture is coloured from them once the plot is done), so the red
// rule's picture is made exactly as it always was, at the same speed.
// The window's thread only; plots are never running while it colours.
class PictureColouring {
  public:
    PictureColouring();

    // The colouring asked for; none: each engine's own (the red rule, or
    // deep::DeepColouring). Throws std::invalid_argument for one with a
    // problem (ColouringProblem).
    void Choose(std::optional<Colouring> colouring);
    const std::optional<Colouring>& Chosen() const { return chosen_; }
    // What the engine of the picture shown colours by.
    Colouring Effective(bool deep) const;

    // A deep plot's colouring and the frames it keeps its outcomes in.
    Colouring ForDeepPlot();
    std::shared_ptr<deep::DeepFrames> Frames() const { return frames_; }

    // The surface a default-engine plot draws on: `surface` itself under
    // the red rule, else a CountsSurface over it, of its grid's size (held
    // here until the next plot). Throws std::bad_alloc.
    DrawingSurface& ForDefaultPlot(DrawingSurface& surface);
    // That plot has ended (its thread is done) with the limit it read: its
    // counts are kept as outcomes, when it kept them all, and the surface
    // coloured from them. False when none were kept (a limit below 1,
    // points beyond 1e19, a plot that painted point by point): the picture
    // stays by the red rule.
    // The part kept is the `client` area's (a grid may reach beyond it).
    bool DefaultPlotEnded(DrawingSurface& surface, std::int32_t limit, ClientSize client);

    // The picture on `surface` coloured again by the chosen colouring from
    // the outcomes kept of it, on the pool: false when none are kept for
    // the engine that drew it (the caller plots again).
    bool Recolour(DrawingSurface& surface, bool deep);

    // The memory the kept outcomes take, in bytes.
    std::size_t KeptBytes() const;

  private:
    std::shared_ptr<const Outcomes> Kept(bool deep) const;
    static bool ColourOnto(DrawingSurface& surface, const Outcomes& outcomes,
                           const Colouring& colouring);

    std::optional<Colouring> chosen_;
    std::shared_ptr<deep::DeepFrames> frames_;
    std::unique_ptr<CountsSurface> counting_;  // the running default plot's
    ClientSize countingSize_;
    std::shared_ptr<const Outcomes> defaultKept_;
};

}  // namespace quarvel
