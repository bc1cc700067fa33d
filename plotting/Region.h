#pragma once

#include "runtime/core/Single.h"

namespace quarvel {

// The four values of a region of the complex plane, passed by value.
// "Low" and "High" only name the first and the second value of an axis:
// nothing orders them, and the walks run from the first towards the second.
struct Region {
    Single XLow = 0;
    Single XHigh = 0;
    Single YLow = 0;
    Single YHigh = 0;
    friend bool operator==(const Region&, const Region&) = default;
};

}  // namespace quarvel
