#include "runtime/qt/SurfaceForm.h"

#include <cmath>

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>

#include "runtime/qt/EventDispatch.h"
#include "runtime/qt/MouseArguments.h"
#include "runtime/qt/QtColour.h"

namespace quarvel {

SurfaceForm::SurfaceForm(const QString& caption, int clientWidthTwips, int clientHeightTwips,
                         OnClose onClose)
    : Form(caption, clientWidthTwips, clientHeightTwips, onClose) {
    // The image paints every pixel: Qt need not clear behind it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    CoverClientArea();
}

Colour SurfaceForm::ForeColor() const {
    return FromQColor(palette().color(QPalette::WindowText));
}

Colour SurfaceForm::BackColor() const {
    return FromQColor(palette().color(backgroundRole()));
}

void SurfaceForm::CoverClientArea() {
    const QSize needed = image_.size().expandedTo(size());
    if (needed == image_.size()) {
        return;
    }
    QImage grown(needed, QImage::Format_RGB32);
    grown.fill(ToQRgb(BackColor()));
    if (!image_.isNull()) {
        QPainter painter(&grown);
        painter.drawImage(0, 0, image_);
    }
    image_ = std::move(grown);
}

void SurfaceForm::ApplyScale(Single x1, Single y1, Single x2, Single y2) {
    CoverClientArea();
    mapping_ = PixelMapping::FromScale(x1, y1, x2, y2, width(), height());
    lastScale_ = ViewCorners{x1, y1, x2, y2};
    // Every plot begins with Scale: its progress is timed from here.
    throttle_.Start(RepaintThrottle::Clock::now());
}

void SurfaceForm::SetPixel(Single x, Single y, QRgb rgb) {
    const auto pixel = mapping_.ToPixel(x, y);
    if (!pixel || pixel->x < 0 || pixel->y < 0 || pixel->x >= image_.width() ||
        pixel->y >= image_.height()) {
        return;
    }
    reinterpret_cast<QRgb*>(image_.scanLine(pixel->y))[pixel->x] = rgb;
    MarkForUpdate();
}

void SurfaceForm::MarkForUpdate() {
    if (!updatePending_) {
        updatePending_ = true;
        update();
    }
}

void SurfaceForm::PSetColumn(const ColumnOfPoints& column) {
    // The same pixels as PSet point by point: x is mapped once, and a point
    // painted twice (its colour, then ForeColor) is written once, in its
    // final colour.
    const auto px = mapping_.ColumnOf(column.x);
    if (!px || *px < 0 || *px >= image_.width()) {
        return;
    }
    const QRgb foreColor = ToQRgb(ForeColor());
    uchar* const bits = image_.bits();
    const qsizetype stride = image_.bytesPerLine();
    for (std::size_t i = 0; i < column.ys.size(); ++i) {
        const auto py = mapping_.RowOf(column.ys[i]);
        if (!py || *py < 0 || *py >= image_.height()) {
            continue;
        }
        reinterpret_cast<QRgb*>(bits + *py * stride)[*px] =
            column.thenForeColor[i] ? foreColor : ToQRgb(column.colours[i]);
    }
    MarkForUpdate();
}

void SurfaceForm::PSet(Single x, Single y, Colour colour) {
    SetPixel(x, y, ToQRgb(colour));
}

void SurfaceForm::PSet(Single x, Single y) {
    SetPixel(x, y, ToQRgb(ForeColor()));
}

void SurfaceForm::Cls() {
    image_.fill(ToQRgb(BackColor()));
    MarkForUpdate();
}

void SurfaceForm::ColumnDone() {
    if (throttle_.Due(RepaintThrottle::Clock::now())) {
        repaint();
    }
}

void SurfaceForm::paintEvent(QPaintEvent* event) {
    updatePending_ = false;
    QPainter painter(this);
    painter.drawImage(event->rect(), image_, event->rect());
}

void SurfaceForm::resizeEvent(QResizeEvent* event) {
    // The mapping keeps its pixel scale: positions still name the points
    // under the mouse, and the picture keeps its place.
    CoverClientArea();
    Form::resizeEvent(event);
}

UserPoint SurfaceForm::PositionOf(const QMouseEvent& event) const {
    const QPointF position = event.position();
    const Pixel pixel{static_cast<int>(std::floor(position.x())),
                      static_cast<int>(std::floor(position.y()))};
    return mapping_.ToUser(pixel);
}

void SurfaceForm::DispatchMouse(const QMouseEvent& event, MouseHandler handler) {
    const Integer button = ButtonCode(event.button());
    if (button == 0) {
        return;
    }
    const Integer shift = ShiftState(event.modifiers());
    const UserPoint point = PositionOf(event);
    Dispatch([&] { (this->*handler)(button, shift, point.x, point.y); });
}

void SurfaceForm::mousePressEvent(QMouseEvent* event) {
    DispatchMouse(*event, &SurfaceForm::OnMouseDown);
}

void SurfaceForm::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is a press like any other.
    mousePressEvent(event);
}

void SurfaceForm::mouseReleaseEvent(QMouseEvent* event) {
    DispatchMouse(*event, &SurfaceForm::OnMouseUp);
}

void SurfaceForm::OnMouseDown(Integer, Integer, Single, Single) {}

void SurfaceForm::OnMouseUp(Integer, Integer, Single, Single) {}

}  // namespace quarvel
