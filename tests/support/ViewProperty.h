#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "runtime/core/Single.h"

namespace quarvel::testing {

// The spacing of Singles at a magnitude (the largest finite spacing beyond).
inline double SingleSpacing(double magnitude) {
    const auto f = static_cast<float>(std::min(std::fabs(magnitude), 3.0e38));
    return static_cast<double>(std::nextafter(f, std::numeric_limits<float>::infinity()) - f);
}

// What is wrong with a view (x1, y1)-(x2, y2) for a region, or nothing: the
// view must be finite, of non-zero extent, centred on the region and four
// thirds as wide as high. The margin and the corners are rounded to Single,
// so both hold within a few spacings of the largest value involved. A
// property of every view, not the formulas that make it.
inline std::string ViewMisfit(Single x1, Single y1, Single x2, Single y2, Single xLow, Single xHigh,
                              Single yLow, Single yHigh) {
    const double X1 = x1, Y1 = y1, X2 = x2, Y2 = y2;
    if (!std::isfinite(X1) || !std::isfinite(Y1) || !std::isfinite(X2) || !std::isfinite(Y2) ||
        X1 == X2 || Y1 == Y2) {
        return "a view that is not finite or has no extent";
    }
    const double largest = std::max({std::fabs(X1), std::fabs(X2), std::fabs(Y1), std::fabs(Y2),
                                     std::fabs(double{xLow}), std::fabs(double{xHigh}),
                                     std::fabs(double{yLow}), std::fabs(double{yHigh})});
    const double tolerance = 16.0 * SingleSpacing(largest);
    if (std::fabs((X1 + X2) / 2.0 - (double{xLow} + xHigh) / 2.0) > tolerance ||
        std::fabs((Y1 + Y2) / 2.0 - (double{yLow} + yHigh) / 2.0) > tolerance) {
        return "the view is not centred on the region";
    }
    if (std::fabs(std::fabs(X2 - X1) - 4.0 / 3.0 * std::fabs(Y1 - Y2)) > 2.0 * tolerance) {
        return "the view is not four thirds as wide as high";
    }
    return {};
}

}  // namespace quarvel::testing
