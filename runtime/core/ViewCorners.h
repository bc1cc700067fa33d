#pragma once

#include "runtime/core/Single.h"

namespace quarvel {

// The corners handed to Scale: (x1, y1) top-left, (x2, y2) bottom-right.
struct ViewCorners {
    Single x1 = 0;
    Single y1 = 0;
    Single x2 = 0;
    Single y2 = 0;
    friend bool operator==(const ViewCorners&, const ViewCorners&) = default;
};

}  // namespace quarvel
