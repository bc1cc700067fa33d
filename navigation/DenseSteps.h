#pragma once

#include <optional>

#include "plotting/ClientSize.h"
#include "plotting/Region.h"
#include "runtime/core/Single.h"

namespace quarvel {

// The Steps that put a sample point of the grid on every pixel of a client
// area of that size that the region covers (each pixel whose centre lies
// within the region's values; a square region leaves the sides of a wide
// client outside). Judged by the walks the plot makes and the pixel mapping
// its view gives the surface, not by the ratio of points to pixels: the
// rounding of a Single walk can widen one gap beyond a pixel where the
// steps are as many as the pixels. The search starts at the client's larger
// side and raises Steps until every such pixel has a point; nothing when no
// value up to the field's largest does (a region at Single's resolution, or
// one that cannot be plotted).
std::optional<Integer> DenseSteps(const Region& region, ClientSize client);

}  // namespace quarvel
