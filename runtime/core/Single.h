#pragma once

#include <cstdint>

namespace quarvel {

// IEEE 754 single precision: the region, the view, the steps and z.
using Single = float;
// The 16-bit signed integer of step counts, iteration limits and counts.
using Integer = std::int16_t;

}  // namespace quarvel
