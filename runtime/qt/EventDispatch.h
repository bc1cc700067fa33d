#pragma once

#include <functional>

namespace quarvel {

class Form;

// Every handler of the program runs through here, and this is the one place
// where an error is caught (a run-time error, or any other exception, shown
// as one with its text): the handler stops where the error arose,
// the user sees the error in a box owned by the error owner, and the program
// goes on with the error owner active. After End no handler runs.
void Dispatch(const std::function<void()>& handler);

// The window that owns error boxes and is activated when one closes.
void SetErrorOwner(Form* owner);

}  // namespace quarvel
