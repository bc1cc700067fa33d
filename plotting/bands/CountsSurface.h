#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "runtime/core/DrawingSurface.h"
#include "runtime/core/PixelGrid.h"

namespace quarvel {

// A surface that passes every call on to the picture's surface and keeps,
// beside the picture, the count (reference/PointCount.h) of the point each
// pixel shows, in a width x height array, row-major from the top. Only a
// plot that writes its pixels with their outcomes (the band engine's
// visible points) can fill it: a point painted any other way leaves the
// counts incomplete, which Complete tells. The picture comes out as it
// would without this surface.
class CountsSurface final : public DrawingSurface, public PixelTarget {
  public:
    // `picture` shows a client area of width x height pixels and outlives
    // this surface. Throws std::bad_alloc when the counts do not fit.
    CountsSurface(DrawingSurface& picture, int width, int height);

    // The counts, taken out of the surface: every pixel kCountUnpainted
    // until a point lands on it.
    std::vector<std::int32_t> TakeCounts() { return std::move(counts_); }
    // Whether every point painted since the surface was made or cleared
    // came with its outcome.
    bool Complete() const { return complete_; }

    void PSet(Single x, Single y, Colour colour) override;
    void PSet(Single x, Single y) override;
    void PSetColumn(const ColumnOfPoints& column) override;
    void Cls() override;
    void ColumnDone() override { picture_.ColumnDone(); }
    std::optional<PixelGrid> Grid() const override { return picture_.Grid(); }
    // The picture's pixels, when it has them on a grid of this size.
    PixelTarget* DirectPixels() override;
    void PlotStarts() override { picture_.PlotStarts(); }
    void PlotEnded() override { picture_.PlotEnded(); }

    void WriteColumn(int column, std::span<const int> rows,
                     std::span<const Colour> colours) override;
    bool WantsOutcomes() const override { return true; }
    void WriteOutcomes(int column, std::span<const int> rows, std::span<const Integer> outcomes,
                       Integer N) override;
    void Publish(int column1, int column2, int row1, int row2) override;

  protected:
    void ApplyScale(Single x1, Single y1, Single x2, Single y2) override;

  private:
    DrawingSurface& picture_;
    PixelTarget* pixels_ = nullptr;  // the picture's, while a plot writes through this
    const int width_;
    const int height_;
    std::vector<std::int32_t> counts_;
    bool complete_ = true;  // set by the painting thread only
};

}  // namespace quarvel
