// What the display window draws over its picture while plots run: the
// picture before a step (the preview), the progress bar and the "waiting"
// mark, and the zoom boxes; and taking the plot's pixels onto the screen.

#include <algorithm>

#include <QPainter>

#include "runtime/qt/InputGate.h"
#include "windows/frmDisplay.h"

namespace quarvel {

namespace {

// After how long a plot shows how far it is.
constexpr qint64 kProgressAfterMilliseconds = 200;
// The mark that input waits for the plot's end, at the progress bar's end.
constexpr int kWaitingWidth = 64;
constexpr int kWaitingHeight = 16;

}  // namespace

void frmDisplay::Stepping(const ViewCorners& from, const ViewCorners& to) {
    // The picture of `from` as it is on the screen, moved and scaled so
    // that each of its points lies where the view `to` puts it.
    if (!preview_.Start(Displayed(), from, to, size())) {
        update();  // no preview to show: none of an earlier one either
    }
}

void frmDisplay::TakeChanges() {
    const QRegion changed = Surface().TakeChanges();
    if (!changed.isEmpty()) {
        preview_.Cover(changed);
        update(changed);
    }
}

QImage frmDisplay::Displayed() {
    TakeChanges();
    QImage shown = Surface().Shown().copy(rect());
    if (preview_.Showing()) {
        QPainter painter(&shown);
        preview_.Paint(painter, rect());
    }
    return shown;
}

void frmDisplay::EndPreview() {
    if (preview_.Showing()) {
        preview_.End();
        update();
    }
}

void frmDisplay::Tick() {
    TakeChanges();
    if (Plotting() && plotClock_.elapsed() >= kProgressAfterMilliseconds) {
        showsProgress_ = true;
        update(0, 0, width(), kProgressHeight);
    }
    const bool waiting = Plotting() && InputGate::Instance().HasHeld();
    if (waiting != showsWaiting_) {
        showsWaiting_ = waiting;
        update(WaitingMark());
    }
}

QRect frmDisplay::WaitingMark() const {
    return QRect(width() - kWaitingWidth, 0, kWaitingWidth, kWaitingHeight);
}

void frmDisplay::PaintOverlay(QPainter& painter) {
    preview_.Paint(painter, rect());
    if (showsWaiting_) {
        const QRect mark = WaitingMark();
        painter.fillRect(mark, palette().window());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(mark, Qt::AlignCenter, QStringLiteral("waiting"));
    }
    heldBox_.Paint(painter);
    zoomBox_.Paint(painter);
    if (showsProgress_ && Plotting()) {
        const int done = static_cast<int>(controller_.Share() * width());
        painter.fillRect(0, 0, std::min(done, width() - kWaitingWidth), kProgressHeight,
                         palette().highlight());
    }
}

}  // namespace quarvel
