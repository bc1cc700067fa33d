#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include <QImage>
#include <QSize>

#include "colour/Colouring.h"
#include "colour/Outcomes.h"
#include "plotting/Region.h"
#include "plotting/PlotTexts.h"

namespace quarvel {

// The region of the four texts, converted in the window's order, so the
// first bad text is the one reported.
Region ReadRegion(const PlotTexts& texts);

// The picture that a display window with a client area of `client` pixels
// shows after Run with these texts: the same surface, colours and plot as
// the window's, on the calling thread. Needs a QApplication (for the
// window's palette), but no display: the offscreen platform will do.
// Throws RuntimeError as the window would report it, with nothing drawn.
//
// With `counts`, the counts of the same plot are stored there as well
// (client width x height, row-major from the top; reference/PointCount.h
// says what they hold), or CountsNotKept is thrown, with nothing stored,
// for a plot that cannot keep them.
//
// With a colouring other than the red rule, the plot keeps its counts
// (or throws CountsNotKept) and the picture is theirs by that colouring:
// the pixels no sample point lands on keep the window's background.
QImage RenderPicture(const PlotTexts& texts, QSize client,
                     std::vector<std::int32_t>* counts = nullptr,
                     const Colouring* colouring = nullptr);

// The counts of a plot that the band engine's visible points do not make:
// a limit below 1, or sample points beyond 1e19 in magnitude.
class CountsNotKept : public std::runtime_error {
  public:
    CountsNotKept()
        : std::runtime_error("only a plot with an iteration limit of at least 1 and sample "
                             "points within 1e19 in magnitude keeps its counts") {}
};

// The picture of a deep render's outcomes by the deep engine's colouring
// (deep/DeepPaint.h) or the one given, the never-escaped pixels of the red
// rules in the display window's drawing colour, coloured on the worker
// pool. Needs a QApplication (its palette).
QImage DeepPicture(const Outcomes& outcomes, const Colouring* colouring = nullptr);
// The same of counts kept apart (width x height, row-major from the top),
// copied into outcomes of that limit first.
QImage DeepPicture(std::span<const std::int32_t> counts, int width, int height,
                   std::int32_t limit);

// At 16 bits per channel, for --bits 16 (three samples a pixel, row-major
// from the top): a picture's pixels widened exactly (each channel c as
// 257 c: the red rule's picture as it is) ...
std::vector<std::uint16_t> WidePicture(const QImage& picture);
// ... and outcomes by a colouring (none: the deep engine's), the window's
// drawing colour for the red rules' points that never escaped and its
// background where no sample point lands. Need a QApplication.
std::vector<std::uint16_t> WidePicture(const Outcomes& outcomes, const Colouring* colouring);

}  // namespace quarvel
