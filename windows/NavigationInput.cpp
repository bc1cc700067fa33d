#include "windows/NavigationInput.h"

#include <QKeyEvent>

#include "windows/ActionKeys.h"

namespace quarvel {

bool PansFrom(Integer button, Integer shift) {
    return button == 4 || (button == 1 && shift == 1);
}

bool IsNavigation(const QEvent& event) {
    if (event.type() == QEvent::Wheel) {
        return true;
    }
    if (event.type() == QEvent::KeyPress || event.type() == QEvent::KeyRelease) {
        const ActionRow* row = ActionOfKey(static_cast<const QKeyEvent&>(event));
        return row != nullptr && row->duringPlot == DuringPlot::ActsAtOnce;
    }
    return false;
}

}  // namespace quarvel
