#pragma once

#include <Qt>

#include "runtime/core/Single.h"

namespace quarvel {

// The button code of MouseDown and MouseUp: 1 left, 2 right, 4 middle;
// 0 for any other button, which raises no event.
Integer ButtonCode(Qt::MouseButton button);

// The shift state: 1 Shift, 2 Ctrl, 4 Alt, added together.
Integer ShiftState(Qt::KeyboardModifiers modifiers);

}  // namespace quarvel
