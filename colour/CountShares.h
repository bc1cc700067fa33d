#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace quarvel {

// For the equal-area (histogram) transfer: the share of a picture's escaped
// pixels (codes n >= 0 of its count plane) whose count is below n, for any
// n. Made once per picture and colouring pass, read by many threads.
class CountShares {
  public:
    explicit CountShares(std::span<const std::int32_t> codes);

    // 0 to 1; 0 when nothing escaped.
    double Below(std::int32_t n) const;

    std::uint64_t Escaped() const { return escaped_; }

  private:
    // Counts spread over at most this many values are kept as a table of
    // how many pixels lie below each (4 MiB); wider spreads as the sorted
    // counts themselves.
    static constexpr std::int64_t kMostTableValues = std::int64_t{1} << 19;

    std::uint64_t escaped_ = 0;
    std::int32_t least_ = 0;
    std::vector<std::uint64_t> below_;  // below_[n - least_]: pixels under n
    std::vector<std::int32_t> sorted_;  // or every escaped count, in order
};

}  // namespace quarvel
