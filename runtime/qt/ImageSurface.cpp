#include "runtime/qt/ImageSurface.h"

#include <algorithm>
#include <cassert>

#include <QPainter>

#include "runtime/qt/ImageMemory.h"
#include "runtime/qt/QtColour.h"

namespace quarvel {

namespace {

QImage Grown(const QImage& image, QSize needed, Colour background) {
    QImage grown = NewImage(needed, ToQRgb(background));
    if (!image.isNull()) {
        QPainter painter(&grown);
        painter.drawImage(0, 0, image);
    }
    return grown;
}

}  // namespace

ImageSurface::ImageSurface(QSize client, Colour background, Colour foreground, Screen screen)
    : client_(client), background_(background), foreground_(foreground) {
    if (screen == Screen::Shown) {
        working_ = Grown(QImage(), client.expandedTo(QSize(1, 1)), background);
        shown_ = CopyOfImage(working_, working_.rect());
    } else {
        // Filled by one thread, a large picture's pages would all be
        // touched first by it before any plot starts.
        working_ = NewUnsetImage(client.expandedTo(QSize(1, 1)));
        unset_ = true;
    }
    TakeBitsLocked();
}

void ImageSurface::SetPixelsLocked() {
    if (unset_) {
        working_.fill(ToQRgb(background_));
        unset_ = false;
        TakeBitsLocked();
    }
}

void ImageSurface::TakeBitsLocked() {
    // The one place the image's pixels may move: never under a plot's writes.
    assert(!plotWrites_.load());
    bits_ = working_.bits();
    stride_ = working_.bytesPerLine();
}

void ImageSurface::Resize(QSize client) {
    std::lock_guard<std::mutex> guard(lock_);
    if (plotWrites_.load()) {
        pendingClient_ = client;
        return;
    }
    ResizeLocked(client);
}

void ImageSurface::ResizeLocked(QSize client) {
    SetPixelsLocked();
    const QSize needed = working_.size().expandedTo(client);
    if (needed != working_.size()) {
        // Both made before either is kept: a size that does not fit leaves
        // the surface as it was.
        QImage working = Grown(working_, needed, background_);
        QImage shown = shown_.isNull() ? QImage() : Grown(shown_, needed, background_);
        working_ = std::move(working);
        shown_ = std::move(shown);
        TakeBitsLocked();
    }
    client_ = client;
}

void ImageSurface::Cls() {
    std::lock_guard<std::mutex> guard(lock_);
    assert(!plotWrites_.load());
    working_.fill(ToQRgb(background_));
    unset_ = false;
    TakeBitsLocked();
    finished_.clear();
    finished_.push_back(working_.rect());
}

void ImageSurface::SetColours(Colour background, Colour foreground) {
    std::lock_guard<std::mutex> guard(lock_);
    if (plotWrites_.load()) {
        pendingColours_ = {background, foreground};
        return;
    }
    background_ = background;
    foreground_ = foreground;
}

void ImageSurface::PlotStarts() {
    std::lock_guard<std::mutex> guard(lock_);
    // What was finished before the plot (a cleared image, the last plot's
    // parts) is copied now, before its thread starts: copied later it
    // would be read while the new plot writes the same pixels.
    CopyFinishedLocked();
    plotWrites_.store(true);
}

void ImageSurface::PlotEnded() {
    std::lock_guard<std::mutex> guard(lock_);
    plotWrites_.store(false);
    if (pendingClient_) {
        const QSize client = *pendingClient_;
        pendingClient_.reset();
        try {
            ResizeLocked(client);
        } catch (const RuntimeError& error) {
            sizeFailure_ = error;  // the window reports it
        }
    }
    if (pendingColours_) {
        background_ = pendingColours_->first;
        foreground_ = pendingColours_->second;
        pendingColours_.reset();
    }
}

std::optional<RuntimeError> ImageSurface::TakeSizeFailure() {
    std::lock_guard<std::mutex> guard(lock_);
    std::optional<RuntimeError> failure = std::move(sizeFailure_);
    sizeFailure_.reset();
    return failure;
}

QRegion ImageSurface::TakeChanges() {
    std::lock_guard<std::mutex> guard(lock_);
    CopyFinishedLocked();
    QRegion changed;
    changed.swap(copied_);
    return changed;
}

void ImageSurface::CopyFinishedLocked() {
    if (shown_.isNull()) {
        finished_.clear();
        return;
    }
    // Copied under the lock: a painter that paints over keeps writing
    // the same pixels, and only under the lock.
    for (const QRect& rect : finished_) {
        const QRect clipped = rect.intersected(working_.rect());
        if (clipped.isEmpty()) {
            continue;
        }
        const int bytes = clipped.width() * 4;
        for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
            std::copy_n(working_.constScanLine(y) + clipped.left() * 4, bytes,
                        shown_.scanLine(y) + clipped.left() * 4);
        }
        copied_ += clipped;
    }
    finished_.clear();
}

QImage ImageSurface::ClientPicture() const {
    std::lock_guard<std::mutex> guard(lock_);
    return CopyOfImage(shown_, QRect(QPoint(0, 0), client_));
}

QImage ImageSurface::TakePicture() {
    std::lock_guard<std::mutex> guard(lock_);
    assert(!plotWrites_.load());
    SetPixelsLocked();
    QImage picture = working_.size() == client_
                         ? std::move(working_)
                         : CopyOfImage(working_, QRect(QPoint(0, 0), client_));
    working_ = QImage();
    bits_ = nullptr;
    stride_ = 0;
    finished_.clear();
    return picture;
}

Colour ImageSurface::ForeColor() const {
    std::lock_guard<std::mutex> guard(lock_);
    return foreground_;
}

Colour ImageSurface::BackColor() const {
    std::lock_guard<std::mutex> guard(lock_);
    return background_;
}

PixelMapping ImageSurface::Mapping() const {
    std::lock_guard<std::mutex> guard(lock_);
    return mapping_;
}

std::optional<ViewCorners> ImageSurface::LastScale() const {
    std::lock_guard<std::mutex> guard(lock_);
    return lastScale_;
}

void ImageSurface::ShowPart(QPoint offset, QSize picture) {
    std::lock_guard<std::mutex> guard(lock_);
    partOffset_ = offset;
    picture_ = picture;
}

void ImageSurface::ApplyScale(Single x1, Single y1, Single x2, Single y2) {
    std::lock_guard<std::mutex> guard(lock_);
    if (picture_) {
        mapping_ = PixelMapping::FromScale(x1, y1, x2, y2, picture_->width(), picture_->height())
                       .Part(partOffset_.x(), partOffset_.y());
    } else {
        mapping_ = PixelMapping::FromScale(x1, y1, x2, y2, client_.width(), client_.height());
    }
    lastScale_ = ViewCorners{x1, y1, x2, y2};
}

std::optional<PixelGrid> ImageSurface::Grid() const {
    std::lock_guard<std::mutex> guard(lock_);
    // Points beyond the client but inside a larger image stay visible
    // there (the window may grow again), so the grid is the whole image.
    return PixelGrid{mapping_, working_.width(), working_.height(), foreground_};
}

void ImageSurface::MarkLocked(const QRect& rect) {
    // A painter walks column by column: most marks extend the last one.
    if (!finished_.empty()) {
        QRect& last = finished_.back();
        if (last.contains(rect)) {
            return;
        }
        if (last.adjusted(-1, -1, 1, 1).intersects(rect)) {
            last = last.united(rect);
            return;
        }
    }
    finished_.push_back(rect);
}

void ImageSurface::SetPixelLocked(Single x, Single y, QRgb rgb) {
    SetPixelsLocked();
    const auto pixel = mapping_.ToPixel(x, y);
    if (!pixel || pixel->x < 0 || pixel->y < 0 || pixel->x >= working_.width() ||
        pixel->y >= working_.height()) {
        return;
    }
    reinterpret_cast<QRgb*>(bits_ + pixel->y * stride_)[pixel->x] = rgb;
    MarkLocked(QRect(pixel->x, pixel->y, 1, 1));
}

void ImageSurface::PSet(Single x, Single y, Colour colour) {
    std::lock_guard<std::mutex> guard(lock_);
    SetPixelLocked(x, y, ToQRgb(colour));
}

void ImageSurface::PSet(Single x, Single y) {
    std::lock_guard<std::mutex> guard(lock_);
    SetPixelLocked(x, y, ToQRgb(foreground_));
}

void ImageSurface::PSetColumn(const ColumnOfPoints& column) {
    // The same pixels as PSet point by point: x is mapped once, and a point
    // painted twice (its colour, then ForeColor) is written once, in its
    // final colour.
    std::lock_guard<std::mutex> guard(lock_);
    SetPixelsLocked();
    const auto px = mapping_.ColumnOf(column.x);
    if (!px || *px < 0 || *px >= working_.width()) {
        return;
    }
    const QRgb foreColor = ToQRgb(foreground_);
    int top = working_.height();
    int bottom = -1;
    for (std::size_t i = 0; i < column.ys.size(); ++i) {
        const auto py = mapping_.RowOf(column.ys[i]);
        if (!py || *py < 0 || *py >= working_.height()) {
            continue;
        }
        reinterpret_cast<QRgb*>(bits_ + *py * stride_)[*px] =
            column.thenForeColor[i] ? foreColor : ToQRgb(column.colours[i]);
        top = std::min(top, *py);
        bottom = std::max(bottom, *py);
    }
    if (bottom >= top) {
        MarkLocked(QRect(*px, top, 1, bottom - top + 1));
    }
}

PixelTarget* ImageSurface::DirectPixels() {
    std::lock_guard<std::mutex> guard(lock_);
    SetPixelsLocked();
    return this;
}

PixelTarget* ImageSurface::PixelsToSet(bool& unset) {
    std::lock_guard<std::mutex> guard(lock_);
    // From here the plot sets them: it fills what it does not paint.
    unset = unset_;
    unset_ = false;
    fillRgb_ = ToQRgb(background_);
    return this;
}

void ImageSurface::WriteColumn(int column, std::span<const int> rows,
                               std::span<const Colour> colours) {
    // Outside the lock: these pixels belong to the calling thread until
    // they are published, and the window's thread copies only published
    // rectangles. The image is not reallocated while a plot writes it
    // (Resize waits for PlotEnded, and Cls is never called meanwhile), so
    // its bits stay where they are.
    uchar* const bits = bits_;
    const qsizetype stride = stride_;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        reinterpret_cast<QRgb*>(bits + rows[i] * stride)[column] = ToQRgb(colours[i]);
    }
}

void ImageSurface::WriteTile(std::span<const int> columns, std::span<const int> rows,
                             std::span<const Colour> colours) {
    // Outside the lock, as WriteColumn. Row by row: each row of the tile is
    // a few cache lines of the image, where a column touches a line per
    // pixel.
    uchar* const bits = bits_;
    const qsizetype stride = stride_;
    const std::size_t height = rows.size();
    const bool adjacent = !columns.empty() &&
                          columns.back() - columns.front() == static_cast<int>(columns.size()) - 1;
    for (std::size_t j = 0; j < height; ++j) {
        auto* const line = reinterpret_cast<QRgb*>(bits + rows[j] * stride);
        const Colour* const colour = colours.data() + j;
        if (adjacent) {
            QRgb* const out = line + columns.front();
            for (std::size_t i = 0; i < columns.size(); ++i) {
                out[i] = ToQRgb(colour[i * height]);
            }
        } else {
            for (std::size_t i = 0; i < columns.size(); ++i) {
                line[columns[i]] = ToQRgb(colour[i * height]);
            }
        }
    }
}

void ImageSurface::FillBackground(int column1, int column2, int row1, int row2) {
    // Outside the lock, as WriteColumn: the plot that took the unset pixels
    // fills these before it publishes them.
    uchar* const bits = bits_;
    const qsizetype stride = stride_;
    for (int y = row1; y <= row2; ++y) {
        auto* const line = reinterpret_cast<QRgb*>(bits + y * stride);
        std::fill(line + column1, line + column2 + 1, fillRgb_);
    }
}

void ImageSurface::Publish(int column1, int column2, int row1, int row2) {
    std::lock_guard<std::mutex> guard(lock_);
    // Kept apart, never merged as MarkLocked merges: a bounding rectangle
    // could take in pixels that another thread is still writing.
    finished_.push_back(QRect(QPoint(std::min(column1, column2), std::min(row1, row2)),
                              QPoint(std::max(column1, column2), std::max(row1, row2))));
}

}  // namespace quarvel
