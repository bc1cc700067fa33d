#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "runtime/core/DrawingSurface.h"
#include "runtime/core/PixelMapping.h"

namespace quarvel::bench {

// Counts the points it is given one PSet at a time (through the default
// PSetColumn): the cost of the plot and of a virtual call per paint.
class CountingSurface : public DrawingSurface {
  public:
    std::uint64_t paints = 0;
    void PSet(Single, Single, Colour) override { ++paints; }
    void PSet(Single, Single) override { ++paints; }
    void Cls() override {}

  protected:
    void ApplyScale(Single, Single, Single, Single) override {}
};

// Takes whole columns and does nothing with them: what remains is the
// computing of the points and their hand-over to the painting thread.
class DiscardingSurface : public CountingSurface {
  public:
    void PSetColumn(const ColumnOfPoints& column) override { paints += column.ys.size(); }
};

// An image of the size of a full-HD client area, painted through the
// pixel mapping as a window's surface paints: one PSet per paint.
class ImageSurface : public DrawingSurface {
  public:
    static constexpr int kWidth = 1920;
    static constexpr int kHeight = 1080;
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(kWidth * kHeight);
    std::uint32_t foreColor = 0x000000;

    void PSet(Single x, Single y, Colour colour) override { Set(x, y, colour); }
    void PSet(Single x, Single y) override { Set(x, y, foreColor); }
    void Cls() override {}

  protected:
    void ApplyScale(Single x1, Single y1, Single x2, Single y2) override {
        mapping_ = PixelMapping::FromScale(x1, y1, x2, y2, kWidth, kHeight);
    }
    void Set(Single x, Single y, Colour colour) {
        const auto pixel = mapping_.ToPixel(x, y);
        if (!pixel || pixel->x < 0 || pixel->y < 0 || pixel->x >= kWidth || pixel->y >= kHeight) {
            return;
        }
        pixels[static_cast<std::size_t>(pixel->y) * kWidth + static_cast<std::size_t>(pixel->x)] =
            colour;
    }
    PixelMapping mapping_;
};

// The same image, painted a column at a time, the way a window's surface
// can override PSetColumn: the pixel column mapped once, each row through
// the same mapping, ForeColor looked up once, and each point
// written once in the colour it ends in (the same picture).
class ImageColumnSurface : public ImageSurface {
  public:
    void PSetColumn(const ColumnOfPoints& column) override {
        const auto px = mapping_.ColumnOf(column.x);
        if (!px || *px < 0 || *px >= kWidth) {
            return;
        }
        std::uint32_t* const base = pixels.data() + static_cast<std::size_t>(*px);
        for (std::size_t i = 0; i < column.ys.size(); ++i) {
            const auto py = mapping_.RowOf(column.ys[i]);
            if (py && *py >= 0 && *py < kHeight) {
                base[static_cast<std::size_t>(*py) * kWidth] =
                    column.thenForeColor[i] ? foreColor : column.colours[i];
            }
        }
    }
};

}  // namespace quarvel::bench
