#pragma once

#include <QKeySequence>

#include "actions/DisplayActions.h"

class QKeyEvent;

namespace quarvel {

// The display window's key map, made from the rows of kDisplayActions.

// The row whose keys a key event is (a press, or the release of one), or
// nothing. The keypad's mark is not a modifier here: its arrows and digits
// are the same keys.
const ActionRow* ActionOfKey(const QKeyEvent& event);

// A key text of the table as Qt reads it.
QKeySequence KeyOf(std::string_view text);

}  // namespace quarvel
