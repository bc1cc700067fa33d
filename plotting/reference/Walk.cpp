#include "plotting/reference/Walk.h"

#include <cmath>

#include "runtime/core/Arithmetic.h"

namespace quarvel {

Walk Walk::Counted(Single start, Single end, Single step) {
    Walk walk;
    const bool negative = step < 0.0f;  // -0 counts as a positive step
    Single counter = start;
    while (negative ? counter >= end : counter <= end) {
        walk.values.push_back(counter);
        const double next = static_cast<double>(counter) + step;
        if (!(std::fabs(next) < kSingleRoundsToInfinity)) {
            walk.ending = Ending::Overflows;
            return walk;
        }
        const Single advanced = static_cast<Single>(next);
        if (advanced == counter) {
            // Every further addition gives this value again.
            walk.ending = Ending::CannotAdvance;
            return walk;
        }
        counter = advanced;
    }
    return walk;
}

Single GridStep(Single start, Single end, Integer S) {
    return Store(Divide(static_cast<double>(end) - start, S));
}

}  // namespace quarvel
