#pragma once

#include "runtime/core/Single.h"

class QEvent;
class QKeyEvent;

namespace quarvel {

// The display window's input that makes navigation steps, which end a
// running plot at once rather than wait for it.

// The steps the keys make: + or = and - zoom about the centre as a wheel
// notch does, the arrows pan (by kArrowPan of the view, with Shift by
// kShiftArrowPan), Home goes to the typed region, Ctrl+0 makes the grid
// dense.
enum class KeyStep { None, ZoomIn, ZoomOut, Left, Right, Up, Down, Home, Dense };
KeyStep KeyStepOf(const QKeyEvent& event);

inline constexpr double kArrowPan = 1.0 / 8.0;
inline constexpr double kShiftArrowPan = 1.0 / 2.0;

// A press that begins a pan drag, by its button code and shift state: the
// middle button, or the left with Shift alone (with Ctrl or Alt beside it
// a left drag still zooms).
bool PansFrom(Integer button, Integer shift);

// F11 alone: full screen or back. Taken at once during a plot too: the
// new size stops it and makes the picture again for that size.
bool IsFullScreenToggle(const QKeyEvent& event);

// The wheel, the step keys and F11 (a pan drag's input depends on the drag
// going on: the window knows it).
bool IsNavigation(const QEvent& event);

}  // namespace quarvel
