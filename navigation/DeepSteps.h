#pragma once

#include <optional>
#include <string>
#include <utility>

#include "navigation/ViewSteps.h"
#include "plotting/Region.h"
#include "runtime/core/ViewCorners.h"
#include "scene/Scene.h"

namespace quarvel {

// The navigation steps on a deep place (a centre in decimal digits and the
// view's width), in multiple precision: the same gestures as ViewSteps, but
// the point under a pixel is kept exactly, at any depth. Pixel (i, j) of a
// client of W x H pixels shows c = (re - E/2 + (i + 1/2) E/W,
// im + E H / (2 W) - (j + 1/2) E/W), so a client point (x, y) is
// (re + (x - W/2) E/W, im + (H/2 - y) E/W).

// The deep place the Single view on the screen stands for: its centre and
// its width, exactly (a double's digits are finite).
DeepPlace DeepPlaceOf(const PreciseView& view);

// The same, with the point under client point `at` kept under it: the
// deep view has square pixels, so its height is the width's in the
// client's shape, and the point under the mouse stays where it is.
DeepPlace DeepPlaceOf(const PreciseView& view, ClientSize client, ClientPoint at);

// The way back: the default engine's view (four thirds as wide as high)
// as wide as the deep view, with the point under `at` kept, its corners
// in double; nothing on a client of no size.
std::optional<PreciseView> DefaultAimOfDeep(const DeepPlace& place, ClientSize client,
                                            ClientPoint at);

// The point under client point `at` (pixel (i, j) has its centre at
// (i + 1/2, j + 1/2)), its two coordinates with the digits that tell it
// from the next pixel's at this depth.
std::pair<std::string, std::string> DeepPointText(const DeepPlace& place, ClientSize client,
                                                  ClientPoint at);

// A short name of the place for a file: "deep RE IM EXTENT", the centre
// to 10 significant digits, the extent to 3.
std::string ShortDeepName(const DeepPlace& place);

// The region the deep place's corners round to, when the rounding to
// Single keeps its width and height within a 32nd (as a zoom step of the
// default engine does) and its values are finite and apart; else nothing.
std::optional<Region> RegionOfDeep(const DeepPlace& place, ClientSize client);

// The view `scale` times as wide and high, the point under `at` kept.
DeepPlace DeepZoomAbout(const DeepPlace& place, ClientSize client, ClientPoint at, double scale);
// The picture moved by (right, down) pixels.
DeepPlace DeepPanByPixels(const DeepPlace& place, ClientSize client, double right, double down);
// The view moved by fractions of its width and height, right and upward.
DeepPlace DeepPanByExtent(const DeepPlace& place, ClientSize client, double right, double up);
// The zoom box from client point a to b: its centre, as wide as the box or
// as its height in the client's shape, whichever is more. Nothing for a box
// of no width and no height.
std::optional<DeepPlace> DeepBox(const DeepPlace& place, ClientSize client, ClientPoint a,
                                 ClientPoint b);

// Where the view of `to` lies in the picture of `from` on a client of W x H
// pixels, in that picture's pixels ((0, 0) its top-left corner, (W, H) its
// bottom-right, y downward as the deep surface's view): for the preview of
// a deep step. Nothing when the client has no size or the numbers pass
// what a Single holds.
std::optional<ViewCorners> DeepStepView(const DeepPlace& from, const DeepPlace& to,
                                        ClientSize client);

// The deep place's view as the default engine's views are given (x1, y1
// the top-left corner, x2, y2 the bottom-right, y upward), rounded to
// Single; nothing when the rounding leaves it no width or height.
std::optional<ViewCorners> CornersOfDeep(const DeepPlace& place, ClientSize client);

}  // namespace quarvel
