#pragma once

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

#include "runtime/core/DrawingSurface.h"
#include "runtime/core/PixelGrid.h"

namespace quarvel::testing {

// A Qt-free picture of width x height pixels that keeps the last colour
// painted on each, as a window's image does; with `direct`, the plotter's
// threads may write pixels straight into it. Pixels start at kBlank, or
// after LeaveUnset at kUnset, as a new picture's, for the first plot to set
// (PixelsToSet), its background filled with kBlank.
class GridSurface : public DrawingSurface, public PixelTarget {
  public:
    static constexpr Colour kBlank = 0xfefefe;
    static constexpr Colour kFore = 0x010203;
    static constexpr Colour kUnset = 0x0badad;

    // A Scale spreads over the first shownWidth x shownHeight pixels (all
    // of them when 0), as a window's client over a larger image.
    GridSurface(int width, int height, bool direct = true, int shownWidth = 0,
                int shownHeight = 0)
        : pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kBlank),
          pixelWritten(pixels.size()),
          pixelPublished(pixels.size()),
          width_(width),
          height_(height),
          shownWidth_(shownWidth > 0 ? shownWidth : width),
          shownHeight_(shownHeight > 0 ? shownHeight : height),
          direct_(direct) {}

    std::vector<Colour> pixels;
    std::uint64_t pSets = 0;    // through PSet, one by one
    std::uint64_t written = 0;  // straight by the plotter's threads
    // How the plotter's threads kept the publishing rule: per pixel,
    // whether it was written and published, and the breaches counted.
    std::vector<std::uint8_t> pixelWritten;
    std::vector<std::uint8_t> pixelPublished;
    int writesAfterPublish = 0;
    int publishedTwice = 0;
    // Pixels given the background by the plot, and of those, pixels that
    // were then painted (filled for nothing).
    std::vector<std::uint8_t> pixelFilled;
    int paintedAfterFill = 0;

    // The pixels unset, until a plot takes them or anything else sets them.
    void LeaveUnset() {
        pixels.assign(pixels.size(), kUnset);
        pixelFilled.assign(pixels.size(), 0);
        unset_ = true;
    }
    // What taking the picture out does: pixels still unset are filled.
    const std::vector<Colour>& Picture() {
        SetUnset();
        return pixels;
    }

    void PSet(Single x, Single y, Colour colour) override { Set(x, y, colour); }
    void PSet(Single x, Single y) override { Set(x, y, kFore); }
    void Cls() override {
        pixels.assign(pixels.size(), kBlank);
        unset_ = false;
    }

    std::optional<PixelGrid> Grid() const override {
        return PixelGrid{mapping_, width_, height_, kFore};
    }
    PixelTarget* DirectPixels() override {
        SetUnset();
        return direct_ ? this : nullptr;
    }
    PixelTarget* PixelsToSet(bool& unset) override {
        if (!direct_) {
            unset = false;
            return DirectPixels();
        }
        unset = unset_;
        unset_ = false;
        return this;
    }
    void FillBackground(int column1, int column2, int row1, int row2) override {
        std::lock_guard<std::mutex> guard(lock_);
        for (int r = row1; r <= row2; ++r) {
            for (int c = column1; c <= column2; ++c) {
                const std::size_t at = Index(c, r);
                pixels[at] = kBlank;
                pixelWritten[at] = 1;
                writesAfterPublish += pixelPublished[at];
                pixelFilled[at] = 1;
            }
        }
    }
    void WriteColumn(int column, std::span<const int> rows,
                     std::span<const Colour> colours) override {
        std::lock_guard<std::mutex> guard(lock_);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::size_t at = Index(column, rows[i]);
            pixels[at] = colours[i];
            pixelWritten[at] = 1;
            writesAfterPublish += pixelPublished[at];
            paintedAfterFill += !pixelFilled.empty() && pixelFilled[at];
        }
        written += rows.size();
    }
    void Publish(int column1, int column2, int row1, int row2) override {
        std::lock_guard<std::mutex> guard(lock_);
        for (int r = std::min(row1, row2); r <= std::max(row1, row2); ++r) {
            for (int c = std::min(column1, column2); c <= std::max(column1, column2); ++c) {
                publishedTwice += pixelPublished[Index(c, r)];
                pixelPublished[Index(c, r)] = 1;
            }
        }
    }

  protected:
    void ApplyScale(Single x1, Single y1, Single x2, Single y2) override {
        mapping_ = PixelMapping::FromScale(x1, y1, x2, y2, shownWidth_, shownHeight_);
    }

  private:
    std::size_t Index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
               static_cast<std::size_t>(x);
    }
    void SetUnset() {
        if (unset_) {
            Cls();
        }
    }
    void Set(Single x, Single y, Colour colour) {
        SetUnset();
        ++pSets;
        const auto pixel = mapping_.ToPixel(x, y);
        if (pixel && pixel->x >= 0 && pixel->y >= 0 && pixel->x < width_ && pixel->y < height_) {
            pixels[Index(pixel->x, pixel->y)] = colour;
        }
    }

    int width_;
    int height_;
    int shownWidth_;
    int shownHeight_;
    bool direct_;
    bool unset_ = false;
    PixelMapping mapping_;
    std::mutex lock_;
};

}  // namespace quarvel::testing
