#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>

#include "plotting/reference/PointCount.h"

namespace quarvel {

// What the count plane holds for a pixel: n >= 0 when the point shown
// there escaped after n passes, or one of these codes. The file of counts
// (reference/PointCount.h) folds the disc into kCountNeverEscaped; here
// they stay apart, as the default engine's colour rule paints the disc
// black and a point that never escaped in ForeColor.
inline constexpr std::int32_t kOutcomeNeverEscaped = kCountNeverEscaped;  // -1
inline constexpr std::int32_t kOutcomeUnpainted = kCountUnpainted;        // -2: no sample point
inline constexpr std::int32_t kOutcomeDisc = -3;  // within kDiscRadius of the origin

// The count a file of counts holds for a count-plane code.
constexpr std::int32_t FileCountOf(std::int32_t code) {
    return code == kOutcomeDisc ? kCountNeverEscaped : code;
}

// The planes beside the counts that a colouring may need; each is
// allocated only when asked for.
struct OutcomePlanes {
    bool finalZ = false;    // z at the end of the iteration
    bool smooth = false;    // the continuous escape value
    bool distance = false;  // the exterior distance estimate, in units of the plane
    friend bool operator==(const OutcomePlanes&, const OutcomePlanes&) = default;
};

// The buffer would exceed the bound it was made with.
class OutcomesTooLarge : public std::bad_alloc {
  public:
    const char* what() const noexcept override {
        return "the outcomes of the picture need more memory than they may take";
    }
};

// The outcome of every pixel of a picture of width x height pixels with
// limit N, each plane row-major from the top: what the engines compute and
// the colourings read, so that a picture can be coloured again without
// computing it again. A new buffer holds kOutcomeUnpainted everywhere (NaN
// in the optional planes), written in strips by the program's pool, so its
// pages are first touched by many threads, not by one. Its size never
// changes; threads that fill it write disjoint pixels.
class Outcomes {
  public:
    // 8 GiB: the counts of 2^31 pixels, the largest picture the deep
    // engine draws; the optional planes count against it too.
    static constexpr std::size_t kMostBytes = std::size_t{8} << 30;

    // Throws OutcomesTooLarge beyond mostBytes (or a size that cannot be
    // counted), std::bad_alloc when memory runs out, std::invalid_argument
    // for a size below 1 x 1. Clears on up to `threads` threads (0: every
    // processor).
    Outcomes(int width, int height, std::int32_t limit, OutcomePlanes planes = {},
             int threads = 0, std::size_t mostBytes = kMostBytes);

    // The memory the planes of such a buffer take, or 0 when that cannot be
    // counted in a size_t.
    static std::size_t BytesFor(int width, int height, OutcomePlanes planes);

    int Width() const { return width_; }
    int Height() const { return height_; }
    std::int32_t Limit() const { return limit_; }
    OutcomePlanes Planes() const { return planes_; }
    std::size_t Pixels() const { return pixels_; }
    std::size_t Bytes() const { return BytesFor(width_, height_, planes_); }

    std::span<std::int32_t> Counts() { return {counts_.get(), pixels_}; }
    std::span<const std::int32_t> Counts() const { return {counts_.get(), pixels_}; }
    std::int32_t CountAt(int column, int row) const { return counts_[Index(column, row)]; }
    // Empty when the plane was not asked for. Final z in two planes, its
    // real and its imaginary parts.
    std::span<double> FinalRe() { return Plane(finalRe_); }
    std::span<const double> FinalRe() const { return Plane(finalRe_); }
    std::span<double> FinalIm() { return Plane(finalIm_); }
    std::span<const double> FinalIm() const { return Plane(finalIm_); }
    std::span<double> Smooth() { return Plane(smooth_); }
    std::span<const double> Smooth() const { return Plane(smooth_); }
    std::span<double> Distance() { return Plane(distance_); }
    std::span<const double> Distance() const { return Plane(distance_); }

    // Rows from .. to - 1 back to kOutcomeUnpainted (and NaN), on the
    // calling thread: the rows a stopped plot left unfinished.
    void ClearRows(int from, int to);

  private:
    std::size_t Index(int column, int row) const {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(width_) +
               static_cast<std::size_t>(column);
    }
    template <class T>
    std::span<T> Plane(const std::unique_ptr<T[]>& plane) const {
        return plane ? std::span<T>(plane.get(), pixels_) : std::span<T>();
    }

    int width_;
    int height_;
    std::int32_t limit_;
    OutcomePlanes planes_;
    std::size_t pixels_ = 0;
    std::unique_ptr<std::int32_t[]> counts_;
    std::unique_ptr<double[]> finalRe_;
    std::unique_ptr<double[]> finalIm_;
    std::unique_ptr<double[]> smooth_;
    std::unique_ptr<double[]> distance_;
};

}  // namespace quarvel
