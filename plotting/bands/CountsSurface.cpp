#include "plotting/bands/CountsSurface.h"

#include <algorithm>

#include "plotting/reference/PointCount.h"

namespace quarvel {

CountsSurface::CountsSurface(DrawingSurface& picture, int width, int height)
    : picture_(picture),
      width_(width),
      height_(height),
      counts_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
              kCountUnpainted) {}

void CountsSurface::PSet(Single x, Single y, Colour colour) {
    complete_ = false;
    picture_.PSet(x, y, colour);
}

void CountsSurface::PSet(Single x, Single y) {
    complete_ = false;
    picture_.PSet(x, y);
}

void CountsSurface::PSetColumn(const ColumnOfPoints& column) {
    complete_ = false;
    picture_.PSetColumn(column);
}

void CountsSurface::Cls() {
    picture_.Cls();
    std::fill(counts_.begin(), counts_.end(), kCountUnpainted);
    complete_ = true;
}

PixelTarget* CountsSurface::DirectPixels() {
    const std::optional<PixelGrid> grid = picture_.Grid();
    pixels_ = grid && grid->width == width_ && grid->height == height_ ? picture_.DirectPixels()
                                                                       : nullptr;
    return pixels_ != nullptr ? this : nullptr;
}

void CountsSurface::WriteColumn(int column, std::span<const int> rows,
                                std::span<const Colour> colours) {
    pixels_->WriteColumn(column, rows, colours);
}

void CountsSurface::WriteOutcomes(int column, std::span<const int> rows,
                                  std::span<const Integer> outcomes, Integer N) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        counts_[static_cast<std::size_t>(rows[i]) * static_cast<std::size_t>(width_) +
                static_cast<std::size_t>(column)] = CountOf(outcomes[i], N);
    }
}

void CountsSurface::Publish(int column1, int column2, int row1, int row2) {
    pixels_->Publish(column1, column2, row1, row2);
}

void CountsSurface::ApplyScale(Single x1, Single y1, Single x2, Single y2) {
    picture_.Scale(x1, y1, x2, y2);
}

}  // namespace quarvel
