#include "render/Render.h"

#include <QApplication>
#include <QPalette>

#include <vector>

#include "deep/DeepPaint.h"
#include "plotting/bands/CountsSurface.h"
#include "plotting/bands/modQuarvel.h"
#include "runtime/qt/ImageSurface.h"
#include "runtime/qt/QtColour.h"

namespace quarvel {

Region ReadRegion(const PlotTexts& texts) {
    Region region;
    ReadRegion(texts.TypedRegion(), region);
    return region;
}

QImage RenderPicture(const PlotTexts& texts, QSize client, std::vector<std::int32_t>* counts) {
    // The display window is a plain top-level widget: the application's
    // palette gives its background and its text colour.
    const QPalette palette = QApplication::palette();
    // One image from the plot to the file: no screen to copy it to.
    ImageSurface surface(client, FromQColor(palette.color(QPalette::Window)),
                         FromQColor(palette.color(QPalette::WindowText)),
                         ImageSurface::Screen::None);
    try {
        if (counts == nullptr) {
            PlotRegion(surface, texts, ReadRegion(texts));
        } else {
            CountsSurface counting(surface, client.width(), client.height());
            PlotRegion(counting, texts, ReadRegion(texts));
            if (!counting.Complete()) {
                throw CountsNotKept();
            }
            *counts = counting.TakeCounts();
        }
    } catch (RuntimeError& error) {
        // As the window's message: the fields labelled, the region values
        // as they were typed.
        const RegionTexts typed = texts.TypedRegion();
        NameFields(error, &typed);
        throw;
    }
    return surface.TakePicture();
}

QImage DeepPicture(std::span<const std::int32_t> counts, int width, int height,
                   std::int32_t limit) {
    const Colour fore = FromQColor(QApplication::palette().color(QPalette::WindowText));
    std::vector<Colour> colours(counts.size());
    deep::PaintCounts(counts, limit, fore, colours);
    QImage picture(width, height, QImage::Format_RGB32);
    if (picture.isNull()) {
        throw std::bad_alloc();
    }
    for (int j = 0; j < height; ++j) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(j));
        for (int i = 0; i < width; ++i) {
            const Colour c = colours[static_cast<std::size_t>(j) * width + i];
            line[i] = qRgb(RedOf(c), GreenOf(c), BlueOf(c));
        }
    }
    return picture;
}

}  // namespace quarvel
