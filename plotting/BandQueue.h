#pragma once

#include <cmath>

#include "plotting/BandKernel.h"

namespace quarvel {

// The points of a band in painting order (column by column, each column
// from its first row), handed to a kernel one at a time. A point inside the
// disc of radius 0.25 is answered here and skipped: it is never iterated.
class BandQueue {
  public:
    BandQueue(const BandInput& band, Integer* outcomes) : band_(band), outcomes_(outcomes) {}

    // The next point to iterate: its index in the band and its coordinates
    // as doubles. False once the band is exhausted.
    bool Next(int& point, double& x, double& y) {
        while (column_ < band_.columns) {
            const double px = band_.xs[column_];
            const double py = band_.ys[row_];
            const int index = next_++;
            if (++row_ == band_.rows) {
                row_ = 0;
                ++column_;
            }
            // The radius is rooted in double as the reference does. It is at
            // least |x| and at least |y| (the root of a square of a Single is
            // exact, and rounding keeps the order), so most points need no root.
            if (std::fabs(px) < 0.25 && std::fabs(py) < 0.25 &&
                std::sqrt(px * px + py * py) < 0.25) {
                outcomes_[index] = kDiscOutcome;
                continue;
            }
            point = index;
            x = px;
            y = py;
            return true;
        }
        return false;
    }

  private:
    const BandInput& band_;
    Integer* outcomes_;
    int column_ = 0;
    int row_ = 0;
    int next_ = 0;
};

}  // namespace quarvel
