#include "windows/NavigationInput.h"

#include <QKeyEvent>

namespace quarvel {

KeyStep KeyStepOf(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (event.key() == Qt::Key_0 && modifiers == Qt::ControlModifier) {
        return KeyStep::Dense;
    }
    const bool plain = (modifiers & ~Qt::ShiftModifier) == Qt::NoModifier;
    if (!plain) {
        return KeyStep::None;
    }
    switch (event.key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            return KeyStep::ZoomIn;
        case Qt::Key_Minus:
            return KeyStep::ZoomOut;
        case Qt::Key_Left:
            return KeyStep::Left;
        case Qt::Key_Right:
            return KeyStep::Right;
        case Qt::Key_Up:
            return KeyStep::Up;
        case Qt::Key_Down:
            return KeyStep::Down;
        case Qt::Key_Home:
            return modifiers == Qt::NoModifier ? KeyStep::Home : KeyStep::None;
        default:
            return KeyStep::None;
    }
}

bool PansFrom(Integer button, Integer shift) {
    return button == 4 || (button == 1 && shift == 1);
}

bool IsFullScreenToggle(const QKeyEvent& event) {
    return event.key() == Qt::Key_F11 && event.modifiers() == Qt::NoModifier;
}

bool IsNavigation(const QEvent& event) {
    if (event.type() == QEvent::Wheel) {
        return true;
    }
    if (event.type() == QEvent::KeyPress || event.type() == QEvent::KeyRelease) {
        const auto& key = static_cast<const QKeyEvent&>(event);
        return KeyStepOf(key) != KeyStep::None || IsFullScreenToggle(key);
    }
    return false;
}

}  // namespace quarvel
