#include "runtime/qt/SurfaceForm.h"

#include <cmath>

#include <QEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>

#include "runtime/core/RuntimeError.h"
#include "runtime/qt/EventDispatch.h"
#include "runtime/qt/MouseArguments.h"
#include "runtime/qt/QtColour.h"

namespace quarvel {

SurfaceForm::SurfaceForm(const QString& caption, int clientWidthTwips, int clientHeightTwips,
                         OnClose onClose)
    : Form(caption, clientWidthTwips, clientHeightTwips, onClose),
      surface_(size(), FromQColor(palette().color(backgroundRole())),
               FromQColor(palette().color(QPalette::WindowText))) {
    // The image paints every pixel: Qt need not clear behind it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

Colour SurfaceForm::ForeColor() const {
    return FromQColor(palette().color(QPalette::WindowText));
}

Colour SurfaceForm::BackColor() const {
    return FromQColor(palette().color(backgroundRole()));
}

void SurfaceForm::Cls() {
    surface_.Cls();
    ShowChanges();
}

void SurfaceForm::ShowChanges() {
    if (std::optional<RuntimeError> failure = surface_.TakeSizeFailure()) {
        ReportSizeFailure(*failure);
    }
    const QRegion changed = surface_.TakeChanges();
    if (!changed.isEmpty()) {
        update(changed);
    }
}

const QImage& SurfaceForm::Picture() {
    surface_.TakeChanges();
    return surface_.Shown();
}

void SurfaceForm::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.drawImage(event->rect(), surface_.Shown(), event->rect());
    PaintOverlay(painter);
}

void SurfaceForm::resizeEvent(QResizeEvent* event) {
    // The mapping keeps its pixel scale: positions still name the points
    // under the mouse, and the picture keeps its place.
    try {
        surface_.Resize(size());
    } catch (const RuntimeError& error) {
        ReportSizeFailure(error);
    }
    Form::resizeEvent(event);
    OnResize();
}

void SurfaceForm::ReportSizeFailure(const RuntimeError& error) {
    // "Out of memory", named with the size: reported as any run-time
    // error, once the event that led to it is over; the image keeps its
    // size.
    QMetaObject::invokeMethod(
        this, [error] { Dispatch([error] { throw error; }); }, Qt::QueuedConnection);
}

void SurfaceForm::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) {
        surface_.SetColours(BackColor(), ForeColor());
    }
    Form::changeEvent(event);
}

QPoint SurfaceForm::PixelOf(QPointF position) {
    return QPoint(static_cast<int>(std::floor(position.x())),
                  static_cast<int>(std::floor(position.y())));
}

UserPoint SurfaceForm::PointAt(QPoint pixel) const {
    return surface_.Mapping().ToUser(Pixel{pixel.x(), pixel.y()});
}

void SurfaceForm::DispatchMouse(const QMouseEvent& event, Integer button, MouseHandler handler) {
    if (button == 0) {
        return;
    }
    const Integer shift = ShiftState(event.modifiers());
    const QPointF position = event.position();
    mousePixel_ = PixelOf(position);
    const UserPoint point = PointAt(mousePixel_);
    Dispatch([&] { (this->*handler)(button, shift, point.x, point.y); });
}

void SurfaceForm::mousePressEvent(QMouseEvent* event) {
    DispatchMouse(*event, ButtonCode(event->button()), &SurfaceForm::OnMouseDown);
}

void SurfaceForm::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is a press like any other.
    mousePressEvent(event);
}

void SurfaceForm::mouseReleaseEvent(QMouseEvent* event) {
    DispatchMouse(*event, ButtonCode(event->button()), &SurfaceForm::OnMouseUp);
}

void SurfaceForm::mouseMoveEvent(QMouseEvent* event) {
    Integer held = 0;
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        if (event->buttons() & button) {
            held = static_cast<Integer>(held + ButtonCode(button));
        }
    }
    DispatchMouse(*event, held, &SurfaceForm::OnMouseMove);
}

void SurfaceForm::OnMouseDown(Integer, Integer, Single, Single) {}

void SurfaceForm::OnMouseUp(Integer, Integer, Single, Single) {}

void SurfaceForm::OnMouseMove(Integer, Integer, Single, Single) {}

}  // namespace quarvel
