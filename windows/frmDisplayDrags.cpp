// The display window's drags beside the zoom: a pan drag's steps, which
// pass the input gate, and the box of a zoom drag held during a plot.

#include <utility>

#include <QMouseEvent>

#include "runtime/qt/EventDispatch.h"
#include "runtime/qt/MouseArguments.h"
#include "windows/NavigationInput.h"
#include "windows/frmDisplay.h"

namespace quarvel {

void frmDisplay::TakePan() {
    panQueued_ = false;
    if (!panFrom_ || closing_) {
        return;
    }
    const QPoint moved = panTo_ - panStepped_;
    if (moved.isNull()) {
        return;
    }
    panStepped_ = panTo_;
    // The step stops the plot running, shows the picture moved, and plots
    // the view it then shows: the strips uncovered are computed while the
    // drag goes on, and it ends on the exact picture of its last view.
    // Queued from a move, it has no handler around it: the catch point's.
    const bool sameDrag = std::exchange(panStarted_, true);
    Dispatch([&] { controller_.PanPixels(moved.x(), moved.y(), sameDrag); });
}

bool frmDisplay::IsPanInput(const QEvent& event) const {
    switch (event.type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto& mouse = static_cast<const QMouseEvent&>(event);
            return !panFrom_ && !zoomBox_.Shown() &&
                   PansFrom(ButtonCode(mouse.button()), ShiftState(mouse.modifiers()));
        }
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            return panFrom_.has_value();
        default:
            return false;
    }
}

void frmDisplay::ShowHeldDrag(const QEvent& event) {
    if (event.type() != QEvent::MouseButtonPress && event.type() != QEvent::MouseButtonDblClick &&
        event.type() != QEvent::MouseMove) {
        return;
    }
    const auto& mouse = static_cast<const QMouseEvent&>(event);
    const QPoint pixel = PixelOf(mouse.position());
    if (event.type() == QEvent::MouseMove) {
        if (mouse.buttons() & Qt::LeftButton) {
            update(heldBox_.MoveTo(pixel));
        }
    } else if (mouse.button() == Qt::LeftButton && !PansFrom(1, ShiftState(mouse.modifiers()))) {
        ++heldPresses_;
        update(heldBox_.Start(pixel));
    }
}

}  // namespace quarvel
