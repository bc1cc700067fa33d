#include "windows/DragBox.h"

#include <QPainter>
#include <QPen>

namespace quarvel {

QRect DragBox::Area() const {
    return from_ ? QRect(*from_, to_).normalized() : QRect();
}

QRect DragBox::Touched(const QRect& area) {
    return area.isNull() ? QRect() : area.adjusted(-2, -2, 2, 2);
}

QRect DragBox::Start(QPoint at) {
    const QRect before = Touched(Area());
    from_ = at;
    to_ = at;
    return before.united(Touched(Area()));
}

QRect DragBox::MoveTo(QPoint at) {
    if (!from_) {
        return {};
    }
    const QRect before = Touched(Area());
    to_ = at;
    return before.united(Touched(Area()));
}

QRect DragBox::Hide() {
    const QRect before = Touched(Area());
    from_.reset();
    return before;
}

void DragBox::Paint(QPainter& painter) const {
    if (!from_) {
        return;
    }
    const QRect box = Area();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 0));
    painter.drawRect(box.adjusted(-1, -1, 0, 0));
    painter.setPen(QPen(Qt::white, 0));
    painter.drawRect(box.adjusted(0, 0, -1, -1));
}

}  // namespace quarvel
