#pragma once

#include <cstddef>
#include <span>

#include "runtime/core/Colour.h"
#include "runtime/core/PixelMapping.h"
#include "runtime/core/Single.h"

namespace quarvel {

// What a surface whose points land on a pixel grid tells the plotter: the
// mapping of its last Scale, the pixels it shows (columns 0..width-1, rows
// 0..height-1; points elsewhere are not seen) and the colour of PSet without
// a colour. Each pixel shows the last point painted on it, which lets the
// plotter leave out every point that a later one paints over.
struct PixelGrid {
    PixelMapping mapping;
    int width = 0;
    int height = 0;
    Colour foreColor = 0;
};

// Pixels written straight by the plotter's threads, in the colours they end
// in. Several threads write at once, each pixel written by one thread only
// during the plot (different rows of a column may come from different
// threads); a rectangle of pixels becomes visible once it is published,
// after every write to it. Published rectangles never overlap.
class PixelTarget {
  public:
    virtual ~PixelTarget() = default;

    // Column `column` gets colours[i] at row rows[i]; every index lies on
    // the grid.
    virtual void WriteColumn(int column, std::span<const int> rows,
                             std::span<const Colour> colours) = 0;
    // A tile: column columns[i] gets the run colours[i * rows.size()] on,
    // as WriteColumn takes it, for each i. The default writes it column by
    // column; a target whose memory lies in rows may write it row by row.
    virtual void WriteTile(std::span<const int> columns, std::span<const int> rows,
                           std::span<const Colour> colours) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            WriteColumn(columns[i], rows, colours.subspan(i * rows.size(), rows.size()));
        }
    }
    // Columns column1..column2 and rows row1..row2 (inclusive, in order)
    // get the background: asked only of a target that left its pixels
    // unset to the plot (DrawingSurface::PixelsToSet), for the pixels the
    // plot paints no point on.
    virtual void FillBackground(int /*column1*/, int /*column2*/, int /*row1*/, int /*row2*/) {}
    // Whether the target also keeps the outcome of each pixel's point
    // (WriteOutcomes); asked once per plot, so a target that does not want
    // them costs the plot nothing.
    virtual bool WantsOutcomes() const { return false; }
    // Column `column` gets the outcomes (PointOutcome::Code) of the points
    // whose colours the WriteColumn of the same rows gave it, rows[i] that
    // of outcomes[i], with the same N for the whole plot.
    virtual void WriteOutcomes(int /*column*/, std::span<const int> /*rows*/,
                               std::span<const Integer> /*outcomes*/, Integer /*N*/) {}
    // The pixels of columns column1..column2 and rows row1..row2 (inclusive,
    // either order) are written for good.
    virtual void Publish(int column1, int column2, int row1, int row2) = 0;
};

}  // namespace quarvel
