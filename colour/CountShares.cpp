/*
 * Answers which share of the non-negative counts lies below n. The constructor finds their range,
 * then fills running totals for a narrow range or a sorted copy for a wide one; Below tells the
 * two apart by whether below_ is empty.
 */
#include "colour/CountShares.h"

#include <algorithm>
#include <limits>

namespace quarvel {

CountShares::CountShares(std::span<const std::int32_t> codes) {
    std::int32_t least = std::numeric_limits<std::int32_t>::max();
    std::int32_t most = -1;
    for (const std::int32_t code : codes) {
        if (code >= 0) {
            ++escaped_;
            least = std::min(least, code);
            most = std::max(most, code);
        }
    }
    if (escaped_ == 0) {
        return;
    }
    least_ = least;
    // Widened first, since counts from 0 to the largest 32-bit value would overflow.
    const std::int64_t values = std::int64_t{most} - least + 1;
    if (values <= kMostTableValues) {
        // One more slot: the pixels below a count beyond the most.
        below_.assign(static_cast<std::size_t>(values) + 1, 0);
        for (const std::int32_t code : codes) {
            if (code >= 0) {
                // Each count goes one slot up, so its own value is left out. Counts 3, 3, 5 give
                // 0, 2, 0, 1, summed below to 0, 2, 2, 3: Below(5) is 2/3.
                ++below_[static_cast<std::size_t>(code - least) + 1];
            }
        }
        for (std::size_t i = 1; i < below_.size(); ++i) {
            below_[i] += below_[i - 1];
        }
        return;
    }
    sorted_.reserve(static_cast<std::size_t>(escaped_));
    for (const std::int32_t code : codes) {
        if (code >= 0) {
            sorted_.push_back(code);
        }
    }
    std::sort(sorted_.begin(), sorted_.end());
}

double CountShares::Below(std::int32_t n) const {
    if (escaped_ == 0 || n <= least_) {
        return 0;
    }
    std::uint64_t below = 0;
    if (!below_.empty()) {
        // Any n beyond the most reads the last slot, which holds all escaped pixels.
        const std::size_t i =
            std::min(static_cast<std::size_t>(std::int64_t{n} - least_), below_.size() - 1);
        below = below_[i];
    } else {
        below = static_cast<std::uint64_t>(
            std::lower_bound(sorted_.begin(), sorted_.end(), n) - sorted_.begin());
    }
    return static_cast<double>(below) / static_cast<double>(escaped_);
}

}  // namespace quarvel
