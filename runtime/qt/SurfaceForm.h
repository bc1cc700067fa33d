#pragma once

#include <optional>

#include <QImage>

#include "runtime/core/DrawingSurface.h"
#include "runtime/qt/Form.h"
#include "runtime/core/PixelMapping.h"
#include "runtime/core/RepaintThrottle.h"
#include "runtime/core/ViewCorners.h"

namespace quarvel {

// A form whose client area is a drawing surface. The picture lives in an
// image of its own, so it survives being covered and resized; the screen
// shows it once the handler that painted it returns, and a long plot puts
// its progress on the screen as it goes. Mouse presses and releases arrive
// in the current user coordinates.
class SurfaceForm : public Form, public DrawingSurface {
    Q_OBJECT

  public:
    void PSet(Single x, Single y, Colour colour) override;
    void PSet(Single x, Single y) override;
    void Cls() override;
    void PSetColumn(const ColumnOfPoints& column) override;
    void ColumnDone() override;

    // The drawing colour of PSet without a colour: the palette's text colour.
    Colour ForeColor() const;
    // What Cls fills with: the window's background colour.
    Colour BackColor() const;

    // The picture (at least the client area; it only grows) and the view of
    // the last Scale.
    const QImage& Picture() const { return image_; }
    std::optional<ViewCorners> LastScale() const { return lastScale_; }

  protected:
    SurfaceForm(const QString& caption, int clientWidthTwips, int clientHeightTwips,
                OnClose onClose);

    virtual void OnMouseDown(Integer button, Integer shift, Single x, Single y);
    virtual void OnMouseUp(Integer button, Integer shift, Single x, Single y);

    void ApplyScale(Single x1, Single y1, Single x2, Single y2) override;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void CoverClientArea();
    void SetPixel(Single x, Single y, QRgb rgb);
    void MarkForUpdate();
    UserPoint PositionOf(const QMouseEvent& event) const;
    // Runs a mouse handler (virtual) with the event's arguments; a button
    // with no code raises nothing.
    using MouseHandler = void (SurfaceForm::*)(Integer, Integer, Single, Single);
    void DispatchMouse(const QMouseEvent& event, MouseHandler handler);

    QImage image_;
    PixelMapping mapping_;
    std::optional<ViewCorners> lastScale_;
    RepaintThrottle throttle_;
    bool updatePending_ = false;
};

}  // namespace quarvel
