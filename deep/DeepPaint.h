#pragma once

#include <cstdint>
#include <span>

#include "colour/Colouring.h"
#include "runtime/core/Colour.h"
#include "runtime/core/PixelGrid.h"

namespace quarvel::deep {

// The deep engine's colouring unless asked for another (colour/Colouring.h):
// the built-in gradient "ocean" three times over the picture's counts by
// equal area, black inside, so that a picture shows its structure at every
// depth however narrow the spread of its counts.
Colouring DeepColouring();

// The deep engine's first mapping, the deep red rule: the default engine's
// shade of red over the deep limit, ForeColor where a pixel never escaped.
constexpr Colouring DeepRedColouring() {
    return Colouring(ColouringKind::DeepRed);
}

// The colour of one deep pixel by the deep red rule: the shade of red of
// its count of `limit`, or foreColor when it never escaped (count -1).
Colour DeepColour(std::int32_t count, std::int32_t limit, Colour foreColor);

// For counts kept apart from an Outcomes buffer (they are copied into one
// first), by the deep red rule: every pixel's colour into `colours`
// (height x width, row-major from the top, as the counts), on the worker
// pool ...
void PaintCounts(std::span<const std::int32_t> counts, std::int32_t limit, Colour foreColor,
                 std::span<Colour> colours);

// ... and onto a pixel target of the same size, on the calling thread,
// then published whole.
void PaintCounts(std::span<const std::int32_t> counts, int width, int height,
                 std::int32_t limit, Colour foreColor, PixelTarget& target);

}  // namespace quarvel::deep
