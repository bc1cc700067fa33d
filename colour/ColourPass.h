#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "colour/Colouring.h"
#include "colour/CountShares.h"
#include "colour/Outcomes.h"
#include "runtime/core/Colour.h"
#include "runtime/core/PixelGrid.h"

namespace quarvel {

// Columns x .. x + width - 1 and rows y .. y + height - 1 of a picture.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// How a 32-bit pixel holds its colour.
enum class PixelOrder {
    Colour,  // the Colour value (red + 256 green + 65536 blue)
    Xrgb32,  // 0xffRRGGBB, as a 32-bit RGB image keeps it
};

// Pixels in memory: pixel (i, j) of the picture at pixels[j * stride + i].
struct PixelSpan {
    std::span<std::uint32_t> pixels;
    std::ptrdiff_t stride = 0;  // in pixels, at least the picture's width
    PixelOrder order = PixelOrder::Colour;
};

// The colours of a picture's outcomes by one colouring: each pixel of a
// part of the outcomes goes to the same pixel of a target; a pixel without
// a sample point (kOutcomeUnpainted) keeps what the target had, as the
// default engine leaves the pixels between its grid points. Run splits
// the part into strips of rows on the program's worker pool; RunHere
// colours it on the calling thread alone (a thread that already works for
// a plot, with the row it has just completed). The outcomes are only read:
// several passes may read them at once.
class ColourPass {
  public:
    // Throws std::invalid_argument for a limit the colouring cannot colour
    // by (ColoursLimit) or a colouring with a problem (ColouringProblem).
    // The outcomes outlive the pass. A colouring that needs the whole
    // picture (the histogram) reads it here, as it stands: the pass colours
    // by that.
    ColourPass(const Outcomes& outcomes, Colouring colouring, Colour foreColor);
    ~ColourPass();
    ColourPass(const ColourPass&) = delete;
    ColourPass& operator=(const ColourPass&) = delete;

    // Onto a pixel target (each strip written column by column, then
    // published), threads 0: every processor. Throws std::invalid_argument
    // for a part outside the outcomes, and what the colouring throws for a
    // bad outcome (the strips before it may be written).
    void Run(PixelRect part, PixelTarget& target, int threads = 0) const;
    void RunHere(PixelRect part, PixelTarget& target) const;
    // Into pixels in memory, which hold the whole part's rows and columns.
    void Run(PixelRect part, PixelSpan target, int threads = 0) const;
    void RunHere(PixelRect part, PixelSpan target) const;

    // The colour of one pixel, none where no sample point lands.
    std::optional<Colour> ColourAt(int column, int row) const;

    // The whole picture.
    PixelRect Whole() const { return {0, 0, outcomes_.Width(), outcomes_.Height()}; }

  private:
    void CheckPart(PixelRect part) const;
    void CheckSpan(PixelRect part, const PixelSpan& target) const;
    void Rows(PixelRect part, int from, int to, PixelTarget& target) const;
    void Rows(PixelRect part, int from, int to, const PixelSpan& target) const;

    const Outcomes& outcomes_;
    Colouring colouring_;
    Colour foreColor_;
    std::unique_ptr<const CountShares> shares_;  // for the histogram only
};

}  // namespace quarvel
