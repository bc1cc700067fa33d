/*
 * Allocates and clears the planes that hold a picture's outcomes. The constructor works out the
 * size and refuses it before allocating anything, then has ForRowStrips run ClearRows over strips
 * of rows to give the new memory its first values. Until then the planes are unwritten and must
 * not be read.
 */
#include "colour/Outcomes.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "colour/RowStrips.h"

namespace quarvel {

namespace {

// Bytes per pixel of the planes asked for.
std::size_t BytesPerPixel(OutcomePlanes planes) {
    // The counts are always there; with every plane asked for a pixel takes 4 + 16 + 8 + 8 = 36
    // bytes.
    return sizeof(std::int32_t) + (planes.finalZ ? 2 * sizeof(double) : 0) +
           (planes.smooth ? sizeof(double) : 0) + (planes.distance ? sizeof(double) : 0);
}

// Uninitialized: the pool's threads touch its pages first.
template <class T>
std::unique_ptr<T[]> NewPlane(bool wanted, std::size_t pixels) {
    return wanted ? std::unique_ptr<T[]>(new T[pixels]) : nullptr;
}

}  // namespace

std::size_t Outcomes::BytesFor(int width, int height, OutcomePlanes planes) {
    if (width < 0 || height < 0) {
        return 0;
    }
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const std::size_t perPixel = BytesPerPixel(planes);
    if (pixels > std::numeric_limits<std::size_t>::max() / perPixel) {
        return 0;
    }
    return pixels * perPixel;
}

Outcomes::Outcomes(int width, int height, std::int32_t limit, OutcomePlanes planes, int threads,
                   std::size_t mostBytes)
    : width_(width), height_(height), limit_(limit), planes_(planes) {
    if (width < 1 || height < 1) {
        throw std::invalid_argument("outcomes of fewer than 1 x 1 pixels");
    }
    const std::size_t bytes = BytesFor(width, height, planes);
    // Sizes below 1 x 1 are refused above, so 0 can only mean that the bytes overflowed.
    if (bytes == 0 || bytes > mostBytes) {
        throw OutcomesTooLarge();
    }
    pixels_ = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    counts_ = NewPlane<std::int32_t>(true, pixels_);
    finalRe_ = NewPlane<double>(planes.finalZ, pixels_);
    finalIm_ = NewPlane<double>(planes.finalZ, pixels_);
    smooth_ = NewPlane<double>(planes.smooth, pixels_);
    distance_ = NewPlane<double>(planes.distance, pixels_);
    ForRowStrips(0, height_, StripRowsFor(width_), threads,
                 [this](int from, int to) { ClearRows(from, to); });
}

void Outcomes::ClearRows(int from, int to) {
    // A range outside the picture, or one with to before from, shrinks to nothing instead of
    // writing out of bounds.
    from = std::clamp(from, 0, height_);
    to = std::clamp(to, from, height_);
    // Index(0, to) is one past the last pixel cleared: at width 4, rows 1 to 2 are elements 4 up
    // to 12.
    const std::size_t begin = Index(0, from), end = Index(0, to);
    std::fill(counts_.get() + begin, counts_.get() + end, kOutcomeUnpainted);
    for (double* plane : {finalRe_.get(), finalIm_.get(), smooth_.get(), distance_.get()}) {
        if (plane != nullptr) {
            std::fill(plane + begin, plane + end, std::numeric_limits<double>::quiet_NaN());
        }
    }
}

}  // namespace quarvel
