#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "runtime/core/Colour.h"
#include "runtime/core/PixelGrid.h"
#include "runtime/core/Single.h"

namespace quarvel {

// Points down one column of the grid, in painting order: the point
// (x, ys[i]) in colours[i] and then, where thenForeColor[i] is 1, once more
// in ForeColor. The three spans have the same length.
struct ColumnOfPoints {
    Single x = 0;
    std::span<const Single> ys;
    std::span<const Colour> colours;
    std::span<const std::uint8_t> thenForeColor;
};

// A window's client area as the plotter sees it: a user coordinate system
// set by Scale, and single points painted in it.
class DrawingSurface {
  public:
    virtual ~DrawingSurface() = default;

    // The top-left corner becomes (x1, y1) and the bottom-right (x2, y2).
    // A view of zero width or height is refused (error 5): it has no mapping.
    void Scale(Single x1, Single y1, Single x2, Single y2);

    // One pixel at (x, y) in the given colour, or in ForeColor.
    virtual void PSet(Single x, Single y, Colour colour) = 0;
    virtual void PSet(Single x, Single y) = 0;

    // The whole surface back to its background colour.
    virtual void Cls() = 0;

    // Paints a column of points. The default makes the PSet calls one by
    // one, in order: PSet(x, ys[i], colours[i]), then PSet(x, ys[i]) where
    // thenForeColor[i] is set. A surface may paint the run faster, as long
    // as the picture comes out the same and an error stops it after the
    // same points.
    virtual void PSetColumn(const ColumnOfPoints& column);

    // Called by the plotter after each painted column. A surface may put
    // the picture painted so far on the screen; the default does nothing.
    virtual void ColumnDone() {}

    // The pixel grid the points land on, for a surface that keeps only the
    // last colour of each pixel (an image); nothing for one that keeps every
    // call. Valid after Scale, until the next one.
    virtual std::optional<PixelGrid> Grid() const { return std::nullopt; }
    // Where the plotter's threads may write final pixel colours straight,
    // for a surface with a grid; nothing otherwise.
    virtual PixelTarget* DirectPixels() { return nullptr; }
    // DirectPixels for a plot that sets every pixel of the grid before it
    // returns, however it ends: it paints the pixel or fills it with the
    // background (PixelTarget::FillBackground). A new picture whose pixels
    // were never set leaves them unset to that plot, and says so in
    // `unset`, so that each pixel is first touched by the thread that sets
    // it; otherwise this is DirectPixels, `unset` false.
    virtual PixelTarget* PixelsToSet(bool& unset) {
        unset = false;
        return DirectPixels();
    }

    // A plot on other threads writes the surface from PlotStarts to
    // PlotEnded, both called on the thread that owns the surface (a plot
    // job does). A surface whose owner may change its size or colours
    // meanwhile keeps them until the plot has ended; the default does
    // nothing.
    virtual void PlotStarts() {}
    virtual void PlotEnded() {}

  protected:
    virtual void ApplyScale(Single x1, Single y1, Single x2, Single y2) = 0;
};

}  // namespace quarvel
