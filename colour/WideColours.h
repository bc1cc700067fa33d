#pragma once

#include <cstdint>
#include <span>

#include "colour/Colouring.h"
#include "colour/Outcomes.h"

namespace quarvel {

// The colours of a picture's outcomes at 16 bits per channel, for a file
// that holds them: every pixel's red, green and blue into `samples` (three
// a pixel, row-major from the top), on up to `threads` threads of the pool
// (0: every processor). A gradient's colours at full depth
// (GradientWideColourAt), the red rules' widened exactly (WideOf), as are
// the interior and `background` (a pixel no sample point lands on).
// Throws std::invalid_argument as ColourPass does, or for samples that do
// not hold the picture.
void ColourWide(const Outcomes& outcomes, const Colouring& colouring, Colour foreColor,
                Colour background, std::span<std::uint16_t> samples, int threads = 0);

}  // namespace quarvel
