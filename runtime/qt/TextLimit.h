#pragma once

#include <functional>

class QLineEdit;

namespace quarvel {

// A line edit's limit on its text, in place of the control's own one, which
// drops what is beyond it without a word. Whatever puts text in (typing, a
// paste, a drop, setText) and would make the text longer than `limit`
// characters has the end of what it put in cut off, the text around it kept;
// `onCut` is then told how many characters were left out.
void LimitText(QLineEdit& field, int limit, std::function<void(int cut)> onCut);

}  // namespace quarvel
