#pragma once

#include <vector>

#include "runtime/core/Single.h"

namespace quarvel {

// The values a counted loop over a Single counter takes: start, then
// [counter + step] until the counter passes the end (counter <= end for a
// step >= 0, counter >= end for a negative step). Rounding accumulates, so
// the count is whatever the additions give, not a formula of the steps.
struct Walk {
    enum class Ending {
        PassedEnd,      // the counter went past the end value
        Overflows,      // the addition after the last value leaves the Single range
        CannotAdvance,  // adding the step no longer changes the counter: never ends
    };

    std::vector<Single> values;
    Ending ending = Ending::PassedEnd;

    static Walk Counted(Single start, Single end, Single step);
};

// The step of a grid's axis of S steps from start to end: [(end - start) / S].
// S = 0 fails as the run-time's division does.
Single GridStep(Single start, Single end, Integer S);

}  // namespace quarvel
