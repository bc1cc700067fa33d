#pragma once

#include <cstdint>

#include "plotting/reference/PointColour.h"

namespace quarvel {

// What a counts array holds for a pixel: the count n of the point shown
// there when it escaped (0 <= n < N), or one of these.
inline constexpr std::int32_t kCountNeverEscaped = -1;  // never escaped, or in the disc
inline constexpr std::int32_t kCountUnpainted = -2;     // no sample point lands on it

// The one rule from a point's outcome (kDiscOutcome or n) with limit N to
// its count.
constexpr std::int32_t CountOf(std::int32_t outcome, std::int32_t N) {
    return outcome == kDiscOutcome || outcome >= N ? kCountNeverEscaped : outcome;
}

}  // namespace quarvel
