#pragma once

#include <optional>

#include <QImage>
#include <QPoint>
#include <QPointF>

#include "runtime/qt/Form.h"
#include "runtime/qt/ImageSurface.h"

namespace quarvel {

class RuntimeError;

// A form whose client area shows a picture kept in an ImageSurface, so it
// survives being covered and resized. The form only puts the picture on
// the screen (with whatever a subclass draws over it) and answers the
// mouse: presses and releases arrive in the user coordinates of the last
// plot. It never paints into the picture itself. The image keeps its size
// and colours while a plot writes it (ImageSurface).
class SurfaceForm : public Form {
    Q_OBJECT

  public:
    ImageSurface& Surface() { return surface_; }

    // Clears the picture to the background colour (no plot may be running).
    void Cls();
    // Puts what a plot has finished since the last call on the screen.
    void ShowChanges();

    // The drawing colour of PSet without a colour: the palette's text colour.
    Colour ForeColor() const;
    // What Cls fills with: the window's background colour.
    Colour BackColor() const;

    // The picture as shown (at least the client area; it only grows) and
    // the view of the last Scale.
    const QImage& Picture();
    std::optional<ViewCorners> LastScale() const { return surface_.LastScale(); }
    // The user point under a pixel of the client area, in the last view.
    UserPoint PointAt(QPoint pixel) const;

  protected:
    SurfaceForm(const QString& caption, int clientWidthTwips, int clientHeightTwips,
                OnClose onClose);

    // The mouse, in the user coordinates of the last plot: presses and
    // releases of a button with a code, and moves with such a button held
    // (`button` the held buttons' codes added up). MousePixel is the pixel
    // of the event being handled.
    virtual void OnMouseDown(Integer button, Integer shift, Single x, Single y);
    virtual void OnMouseUp(Integer button, Integer shift, Single x, Single y);
    virtual void OnMouseMove(Integer button, Integer shift, Single x, Single y);
    QPoint MousePixel() const { return mousePixel_; }
    // The pixel a mouse position lies on.
    static QPoint PixelOf(QPointF position);
    // The client area has a new size (the picture's image follows it
    // unless it is held).
    virtual void OnResize() {}
    // Drawn over the picture on the screen, never into it.
    virtual void PaintOverlay(QPainter&) {}

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    // Runs a mouse handler (virtual) with the event's arguments; a button
    // with no code raises nothing.
    using MouseHandler = void (SurfaceForm::*)(Integer, Integer, Single, Single);
    void DispatchMouse(const QMouseEvent& event, Integer button, MouseHandler handler);
    // An image that could not grow to the client (not enough memory).
    void ReportSizeFailure(const RuntimeError& error);

    ImageSurface surface_;
    QPoint mousePixel_;
};

}  // namespace quarvel
