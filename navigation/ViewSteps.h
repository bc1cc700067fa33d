#pragma once

#include <optional>

#include "plotting/Region.h"
#include "runtime/core/ViewCorners.h"
#include "scene/Scene.h"

namespace quarvel {

// A position on a client area, in pixels from its top-left corner: the
// centre of pixel (i, j) is (i + 0.5, j + 0.5).
struct ClientPoint {
    double x = 0;
    double y = 0;
};

// A view in double: the corners a step aims at, before they are rounded to
// Single. Carried from one step to the next, so that the roundings of a
// long run of steps do not add up.
struct PreciseView {
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
};

// The view on the screen, as the start of a run of steps.
PreciseView PreciseViewOf(const ViewCorners& view);

// What a step gives: the region to plot, and the view it aims at for the
// next step. The region is the current one again when the step is smaller
// than the rounding to Single: then there is nothing to plot, but the aim
// is kept.
struct ViewStep {
    Region region;
    PreciseView aim;
};

// The navigation steps, each computed from the view the client area shows
// (the coordinate system of the last plot, spread over a client area of the
// given size, or the aim of the step that made it), never from the region
// it was fitted to: a region is fitted by comparing its two differences,
// and the default region is square, on the edge of that rule, where a
// rounding could flip which axis fits and make the view jump by a third.
//
// Each step aims at a view four thirds as wide as high with the orientation
// of the current one, and gives a region whose fit is that view rounded to
// Single: the region's values are its corners, so the margin of the fit is
// 0, vanishes in the rounding, or is less than a spacing of Singles at the
// view's largest values; the fit's rule never changes. A zoom keeps the
// point under its pixel, a pan moves every point by the same pixels,
// within the rounding to Single.
// Nothing (no step) when the current view has no extent or is mirrored,
// when the new view would reach beyond the values a plot can take without
// overflow (zoom out and pans stop there), and when its rounding to Single
// would change its width or height by more than a 32nd (zoom in stops
// there).

// Why a step gives nothing: the current view has none (no extent, or
// mirrored), the new view would pass the values a plot can take, or its
// rounding to Single would change its shape (the default engine's
// resolution).
enum class StepRefusal { NoView, Range, Resolution };

// The scale of the extent for a wheel turn of `angleDelta` eighths of a
// degree: a notch (120) forward 0.8, backward 1.25; partial turns
// 0.8^(angleDelta / 120). Turns added up before a step make one step.
double WheelScale(int angleDelta);

// The view `scale` times as wide and high, with the point under `at` kept
// under it. The zoom keys use the client's centre.
// Each says in `why`, when given, why it gives nothing.
std::optional<ViewStep> ZoomAbout(const PreciseView& view, ClientSize client, ClientPoint at,
                                  double scale, StepRefusal* why = nullptr);

// The picture moved by (right, down) pixels: the point under every pixel
// goes to the pixel that far away (a pan drag).
std::optional<ViewStep> PanByPixels(const PreciseView& view, ClientSize client, double right,
                                    double down, StepRefusal* why = nullptr);

// The view moved by fractions of its own width and height, to the right
// and upward as the screen shows them (the arrow keys: 1/8, with Shift 1/2).
std::optional<ViewStep> PanByExtent(const PreciseView& view, ClientSize client, double right,
                                    double up, StepRefusal* why = nullptr);

// The step to a view given by its corners (upright, four thirds as wide as
// high), by the same rules: nothing beyond the values a plot can take or
// where the rounding to Single would change its shape.
std::optional<ViewStep> StepTo(const PreciseView& aim, StepRefusal* why = nullptr);

// Whether the Single engine's walk over the region with `steps` steps
// moves on both axes: past the default engine's resolution the step no
// longer changes the counter in Single (the plot would refuse it), which
// the rounding of the corners alone does not show.
bool WalkMoves(const Region& region, Integer steps);

// The view a region made by a step stands for: its values as corners, the
// first x at the left edge, the second y at the top edge.
ViewCorners ViewOf(const Region& region);

}  // namespace quarvel
