#pragma once

#include "runtime/core/Single.h"

class QEvent;

namespace quarvel {

// The display window's input that makes navigation steps, which end a
// running plot at once rather than wait for it.

// What the arrow keys move the view by, as a share of its extent: the
// plain arrow, and with Shift.
inline constexpr double kArrowPan = 1.0 / 8.0;
inline constexpr double kShiftArrowPan = 1.0 / 2.0;

// A press that begins a pan drag, by its button code and shift state: the
// middle button, or the left with Shift alone (with Ctrl or Alt beside it
// a left drag still zooms).
bool PansFrom(Integer button, Integer shift);

// The wheel and the keys of the commands that act at once during a plot
// (kDisplayActions); a pan drag's input depends on the drag going on: the
// window knows it.
bool IsNavigation(const QEvent& event);

}  // namespace quarvel
