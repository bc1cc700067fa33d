#pragma once

#include <optional>

#include <QPoint>
#include <QRect>

class QPainter;

namespace quarvel {

// A zoom drag's box on the display window, from its press to where the
// mouse is, in pixels. Each change returns the pixels to paint again.
class DragBox {
  public:
    bool Shown() const { return from_.has_value(); }
    // The pixels the box spans (both corners in), or an empty rectangle.
    QRect Area() const;

    QRect Start(QPoint at);
    QRect MoveTo(QPoint at);
    QRect Hide();

    // White with a black rim just outside: seen on the background, on the
    // set and on every colour between.
    void Paint(QPainter& painter) const;

  private:
    // What painting the box touches, its rim included.
    static QRect Touched(const QRect& area);

    std::optional<QPoint> from_;
    QPoint to_;
};

}  // namespace quarvel
