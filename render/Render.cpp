/*
 * Turns plot texts or finished iteration counts into pictures, at 8 or 16 bits per channel.
 * RenderPicture draws the plot on an image surface and, for a colouring other than the red rule,
 * colours that image again from the plot's counts. The DeepPicture functions start from outcomes
 * or bare counts instead and share the same colouring step, ColourInto. The WidePicture functions
 * either widen a finished picture or colour outcomes directly into 16-bit samples. Window colours
 * come from the application's palette, so a QApplication must exist before those paths run.
 */
#include "render/Render.h"

#include <QApplication>
#include <QPalette>

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <vector>

#include "colour/ColourPass.h"
#include "colour/WideColours.h"
#include "deep/DeepPaint.h"
#include "plotting/bands/CountsSurface.h"
#include "plotting/bands/modQuarvel.h"
#include "runtime/qt/ImageSurface.h"
#include "runtime/core/Conversions.h"
#include "runtime/qt/QtColour.h"

namespace quarvel {

namespace {

// The outcomes' colours into a picture of their size, on the pool.
void ColourInto(QImage& picture, const Outcomes& outcomes, const Colouring& colouring,
                Colour fore) {
    // The pass writes whole 32-bit pixels, so any other format is converted first. A conversion
    // that fails leaves a null picture, which the next check reports as lack of memory.
    if (picture.format() != QImage::Format_RGB32) {
        picture = picture.convertToFormat(QImage::Format_RGB32);
    }
    if (picture.isNull()) {
        throw std::bad_alloc();
    }
    static_assert(sizeof(QRgb) == sizeof(std::uint32_t));
    // The stride is handed over in pixels, not bytes: a row of 400 bytes is a stride of 100.
    const PixelSpan pixels{
        std::span<std::uint32_t>(reinterpret_cast<std::uint32_t*>(picture.bits()),
                                 static_cast<std::size_t>(picture.sizeInBytes()) / sizeof(QRgb)),
        picture.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb)), PixelOrder::Xrgb32};
    const ColourPass pass(outcomes, colouring, fore);
    pass.Run(pass.Whole(), pixels);
}

}  // namespace

Region ReadRegion(const PlotTexts& texts) {
    Region region;
    ReadRegion(texts.TypedRegion(), region);
    return region;
}

QImage RenderPicture(const PlotTexts& texts, QSize client, std::vector<std::int32_t>* counts,
                     const Colouring* colouring) {
    // The display window is a plain top-level widget: the application's
    // palette gives its background and its text colour.
    const QPalette palette = QApplication::palette();
    // One image from the plot to the file: no screen to copy it to.
    ImageSurface surface(client, FromQColor(palette.color(QPalette::Window)),
                         FromQColor(palette.color(QPalette::WindowText)),
                         ImageSurface::Screen::None);
    // The plot itself draws the red rule, so only another colouring needs the counts and a second
    // pass.
    const bool recoloured = colouring != nullptr && colouring->kind != ColouringKind::EscapeRed;
    std::vector<std::int32_t> ownCounts;
    // The second pass reads the counts even when the caller did not ask for them, so they then go
    // to a local vector.
    if (recoloured && counts == nullptr) {
        counts = &ownCounts;
    }
    try {
        if (counts == nullptr) {
            PlotRegion(surface, texts, ReadRegion(texts));
        } else {
            // Wraps the image surface, so that one plot yields both the picture and its counts.
            CountsSurface counting(surface, client.width(), client.height());
            PlotRegion(counting, texts, ReadRegion(texts));
            // Checked before the caller's vector is assigned, so a refused plot leaves that vector
            // as it was.
            if (!counting.Complete()) {
                throw CountsNotKept();
            }
            *counts = counting.TakeCounts();
        }
    } catch (RuntimeError& error) {
        // As the window's message: the fields labelled, the region values
        // as they were typed.
        const RegionTexts typed = texts.TypedRegion();
        // The error is caught by reference and changed in place, so the bare throw passes on the
        // labelled one.
        NameFields(error, &typed);
        throw;
    }
    // Taken before the recolouring, which writes over this picture: pixels without a sample point
    // keep the background already drawn there.
    QImage picture = surface.TakePicture();
    if (recoloured) {
        Outcomes outcomes(client.width(), client.height(), TextToInteger(texts.iterations.text));
        std::copy(counts->begin(), counts->end(), outcomes.Counts().begin());
        ColourInto(picture, outcomes, *colouring, FromQColor(palette.color(QPalette::WindowText)));
    }
    return picture;
}

QImage DeepPicture(const Outcomes& outcomes, const Colouring* colouring) {
    const Colour fore = FromQColor(QApplication::palette().color(QPalette::WindowText));
    // Left unfilled: the pool's threads colour every pixel, each strip first
    // touched by the thread that colours it.
    QImage picture(outcomes.Width(), outcomes.Height(), QImage::Format_RGB32);
    if (picture.isNull()) {
        throw std::bad_alloc();
    }
    ColourInto(picture, outcomes, colouring != nullptr ? *colouring : deep::DeepColouring(), fore);
    return picture;
}

QImage DeepPicture(std::span<const std::int32_t> counts, int width, int height,
                   std::int32_t limit) {
    // The sides are checked before the casts, as a negative one would become a huge size.
    // Multiplying as size_t avoids int overflow: 65536 x 65536 is 2^32, beyond a 32-bit int. The
    // match also keeps the copy below within the outcomes.
    if (width < 1 || height < 1 ||
        counts.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        throw std::invalid_argument("the counts are not width x height");
    }
    Outcomes outcomes(width, height, limit);
    std::copy(counts.begin(), counts.end(), outcomes.Counts().begin());
    return DeepPicture(outcomes);
}

std::vector<std::uint16_t> WidePicture(const QImage& picture) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    std::vector<std::uint16_t> samples(3 * static_cast<std::size_t>(rgb.width()) *
                                       static_cast<std::size_t>(rgb.height()));
    std::size_t at = 0;
    for (int j = 0; j < rgb.height(); ++j) {
        // Fetched row by row through the image, so the loop does not depend on how rows are laid
        // out in memory.
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(j));
        for (int i = 0; i < rgb.width(); ++i) {
            // Times 257 repeats the byte in both halves, so the full range is kept: 0 stays 0, 128
            // becomes 32896 and 255 becomes 65535.
            samples[at++] = static_cast<std::uint16_t>(qRed(row[i]) * 257);
            samples[at++] = static_cast<std::uint16_t>(qGreen(row[i]) * 257);
            samples[at++] = static_cast<std::uint16_t>(qBlue(row[i]) * 257);
        }
    }
    return samples;
}

std::vector<std::uint16_t> WidePicture(const Outcomes& outcomes, const Colouring* colouring) {
    const QPalette palette = QApplication::palette();
    std::vector<std::uint16_t> samples(3 * outcomes.Pixels());
    // Coloured straight from the outcomes rather than from an 8-bit picture, so gradient steps
    // finer than 8 bits are not lost. The background is passed too, as there is no drawn picture
    // beneath to supply it.
    ColourWide(outcomes, colouring != nullptr ? *colouring : deep::DeepColouring(),
               FromQColor(palette.color(QPalette::WindowText)),
               FromQColor(palette.color(QPalette::Window)), samples);
    return samples;
}

}  // namespace quarvel
