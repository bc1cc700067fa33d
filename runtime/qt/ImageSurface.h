#pragma once

#include <atomic>
#include <mutex>
#include <utility>
#include <optional>
#include <vector>

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QSize>

#include "runtime/core/DrawingSurface.h"
#include "runtime/core/PixelGrid.h"
#include "runtime/core/PixelMapping.h"
#include "runtime/core/RuntimeError.h"
#include "runtime/core/ViewCorners.h"

namespace quarvel {

// A picture kept in an image: the drawing surface of the display window,
// of the batch render and of the bench. Points map to the pixels of a
// client area of the given size (the image may be larger: it only grows,
// so a picture survives the window shrinking and growing again).
//
// A plot may paint from other threads while the window's thread shows the
// picture. The plot paints a working image; the window's thread copies
// what the plot has finished into the shown image (TakeChanges) and paints
// only that. While a plot on other threads writes the image (PlotStarts to
// PlotEnded), its size and colours stay as they are: the image is never
// reallocated under the plot's writes, and a picture is painted in one
// set of colours. A new size or new colours asked for meanwhile take
// effect when the plot ends.
//
// Every image is allocated checked (ImageMemory.h): a size that does not
// fit raises "Out of memory" and leaves the surface as it was. A surface
// made without a screen (a render) keeps only the working image, and
// TakePicture hands it over uncopied; its pixels are set by the first
// plot's threads (PixelsToSet), or filled at the first other use.
class ImageSurface : public DrawingSurface, public PixelTarget {
  public:
    enum class Screen { Shown, None };
    ImageSurface(QSize client, Colour background, Colour foreground,
                 Screen screen = Screen::Shown);

    // --- The window's thread.
    // A new client size: the image grows to cover it, keeping the picture;
    // during a plot, once it has ended.
    void Resize(QSize client);
    // New colours for what comes next (the palette changed); during a plot,
    // once it has ended.
    void SetColours(Colour background, Colour foreground);
    // While no plot writes the image.
    void Cls() override;
    // The image shows one part of a larger picture of `picture` pixels: the
    // rectangle of its client size from `offset` on. Each Scale then maps
    // its view onto the whole picture (a tile of a poster), so the tiles of
    // a picture put together are its pixels. Before any Scale.
    void ShowPart(QPoint offset, QSize picture);
    // Whether a plot on other threads writes the image now.
    bool PlotWrites() const { return plotWrites_.load(); }
    void PlotStarts() override;
    void PlotEnded() override;
    // The "Out of memory" of a size asked for during the plot, once, when
    // the image could not grow to it as the plot ended.
    std::optional<RuntimeError> TakeSizeFailure();

    // --- The window's thread, at any time.
    // Copies what the plot has finished since the last call into the shown
    // image and returns where it changed.
    QRegion TakeChanges();
    // The picture as it is on the screen: the shown image, at least the
    // client size.
    const QImage& Shown() const { return shown_; }
    // The shown picture of the client area alone.
    QImage ClientPicture() const;
    // --- Without a screen, once the plot has ended: the picture of the
    // client area, taken out of the surface (a copy only where the image
    // is larger than the client). The surface is empty afterwards.
    QImage TakePicture();
    Colour ForeColor() const;
    Colour BackColor() const;
    PixelMapping Mapping() const;
    std::optional<ViewCorners> LastScale() const;

    // --- The plot, from its threads.
    void PSet(Single x, Single y, Colour colour) override;
    void PSet(Single x, Single y) override;
    void PSetColumn(const ColumnOfPoints& column) override;
    std::optional<PixelGrid> Grid() const override;
    PixelTarget* DirectPixels() override;
    PixelTarget* PixelsToSet(bool& unset) override;
    void WriteColumn(int column, std::span<const int> rows,
                     std::span<const Colour> colours) override;
    void WriteTile(std::span<const int> columns, std::span<const int> rows,
                   std::span<const Colour> colours) override;
    void FillBackground(int column1, int column2, int row1, int row2) override;
    void Publish(int column1, int column2, int row1, int row2) override;

  protected:
    void ApplyScale(Single x1, Single y1, Single x2, Single y2) override;

  private:
    // Copies the finished parts of working_ to shown_; under the lock.
    void CopyFinishedLocked();
    void ResizeLocked(QSize client);
    void SetPixelLocked(Single x, Single y, QRgb rgb);
    void MarkLocked(const QRect& rect);
    void TakeBitsLocked();
    // Fills the working image if its pixels are still unset.
    void SetPixelsLocked();

    mutable std::mutex lock_;  // guards everything below but shown_
    QImage working_;           // what the plot paints
    // Its pixels, taken once: QImage::bits() counts detaches, which threads
    // writing at once must not do.
    uchar* bits_ = nullptr;
    qsizetype stride_ = 0;
    QSize client_;
    // The working image's pixels are not set yet (a new picture without a
    // screen): the first plot sets them, or the first other use fills them.
    bool unset_ = false;
    // The background the plot that took the unset pixels fills with; read
    // by its threads.
    QRgb fillRgb_ = 0;
    PixelMapping mapping_;
    std::optional<ViewCorners> lastScale_;
    QPoint partOffset_;
    std::optional<QSize> picture_;  // set when the image shows a part
    Colour background_;
    Colour foreground_;
    std::vector<QRect> finished_;  // parts of working_ not yet copied to shown_
    QRegion copied_;               // copied to shown_, not yet taken by TakeChanges
    // Asked for while a plot writes: applied when it ends.
    std::optional<QSize> pendingClient_;
    std::optional<std::pair<Colour, Colour>> pendingColours_;
    std::optional<RuntimeError> sizeFailure_;
    // Set and cleared by the window's thread; read by the plot's threads
    // to check that the image stays where they write.
    std::atomic<bool> plotWrites_{false};

    QImage shown_;  // the window's thread only
};

}  // namespace quarvel
