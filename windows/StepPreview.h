#pragma once

#include <utility>

#include <QImage>
#include <QRegion>
#include <QTransform>

#include "runtime/core/ViewCorners.h"

class QPainter;

namespace quarvel {

// The picture before a navigation step, moved and scaled onto the step's
// view, shown where the step's plot has not written yet: the display
// window's preview while the exact picture is computed. Its pixels are the
// old picture's, never mixed into the new one.
class StepPreview {
  public:
    // Shows `before` (the client area of `size` as it was, of the view
    // `from`) where the view `to` puts each of its points. False, and
    // nothing shown, when the two views give no finite mapping.
    bool Start(QImage before, const ViewCorners& from, const ViewCorners& to, QSize size);
    void End();
    bool Showing() const { return showing_; }

    // Once after Start: the step's plot has begun, its clearing hidden by
    // the preview.
    bool TakeFresh() { return std::exchange(fresh_, false); }

    // Pixels the step's plot has written: the preview no longer shows there.
    void Cover(const QRegion& written);
    // Draws the preview over `client` where it still shows.
    void Paint(QPainter& painter, const QRect& client) const;

  private:
    bool showing_ = false;
    bool fresh_ = false;
    QImage before_;
    QTransform map_;
    QRegion covered_;
};

}  // namespace quarvel
