#pragma once

#include <cstdint>
#include <span>

#include "colour/Colouring.h"
#include "runtime/core/Colour.h"
#include "runtime/core/PixelGrid.h"

namespace quarvel::deep {

// The colouring of the deep engine's pictures (colour/Colouring.h): the
// default engine's shade of red over the deep limit, ForeColor where a
// pixel never escaped.
constexpr Colouring DeepColouring() {
    return {ColouringKind::DeepRed};
}

// The colour of one deep pixel by that colouring: the shade of red of its
// count of `limit`, or foreColor when it never escaped (count -1).
Colour DeepColour(std::int32_t count, std::int32_t limit, Colour foreColor);

// For counts kept apart from an Outcomes buffer (they are copied into one
// first): every pixel's colour into `colours` (height x width, row-major
// from the top, as the counts), on the worker pool ...
void PaintCounts(std::span<const std::int32_t> counts, std::int32_t limit, Colour foreColor,
                 std::span<Colour> colours);

// ... and onto a pixel target of the same size, on the calling thread,
// then published whole.
void PaintCounts(std::span<const std::int32_t> counts, int width, int height,
                 std::int32_t limit, Colour foreColor, PixelTarget& target);

}  // namespace quarvel::deep
