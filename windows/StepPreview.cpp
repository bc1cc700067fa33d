#include "windows/StepPreview.h"

#include <cmath>
#include <utility>

#include <QPainter>

namespace quarvel {

bool StepPreview::Start(QImage before, const ViewCorners& from, const ViewCorners& to,
                        QSize size) {
    const double w = size.width();
    const double h = size.height();
    const double toWidth = static_cast<double>(to.x2) - to.x1;
    const double toHeight = static_cast<double>(to.y2) - to.y1;
    const double sx = (static_cast<double>(from.x2) - from.x1) / toWidth;
    const double sy = (static_cast<double>(from.y2) - from.y1) / toHeight;
    const double tx = (static_cast<double>(from.x1) - to.x1) / toWidth * w;
    const double ty = (static_cast<double>(from.y1) - to.y1) / toHeight * h;
    if (!std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(tx) || !std::isfinite(ty)) {
        End();
        return false;
    }
    before_ = std::move(before);
    map_ = QTransform(sx, 0, 0, sy, tx, ty);
    covered_ = QRegion();
    showing_ = true;
    fresh_ = true;
    return true;
}

void StepPreview::End() {
    showing_ = false;
    fresh_ = false;
    before_ = QImage();
    covered_ = QRegion();
}

void StepPreview::Cover(const QRegion& written) {
    if (showing_) {
        covered_ += written;
    }
}

void StepPreview::Paint(QPainter& painter, const QRect& client) const {
    if (!showing_) {
        return;
    }
    painter.save();
    painter.setClipRegion(QRegion(client) - covered_, Qt::IntersectClip);
    painter.setTransform(map_);
    painter.drawImage(0, 0, before_);
    painter.restore();
}

}  // namespace quarvel
