#include "plotting/ViewFit.h"

#include "runtime/core/Arithmetic.h"

namespace quarvel {

ViewCorners FitView(Single XLow, Single XHigh, Single YLow, Single YHigh) {
    const Single W = Store(static_cast<double>(XHigh) - XLow);
    const Single H = Store(static_cast<double>(YHigh) - YLow);
    // Compared as they stand, signs included: a region less high than wide
    // takes the second rule even when its margin comes out negative.
    if (H >= W) {
        const Single M = Store((2.0 / 3.0) * H - W / 2.0);
        return {Store(static_cast<double>(XLow) - M), YHigh, Store(static_cast<double>(XHigh) + M),
                YLow};
    }
    const Single M = Store(0.375 * W - H / 2.0);
    return {XLow, Store(static_cast<double>(YHigh) + M), XHigh,
            Store(static_cast<double>(YLow) - M)};
}

}  // namespace quarvel
