#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quarvel {

// How texts the user typed appear in a message.

// The longest text, in characters, a message quotes whole by default.
inline constexpr std::size_t kMessageTextLength = 64;

// The UTF-8 text with every character that would not show as itself made
// visible: \t, \n, \r, other C0 controls and DEL as \xNN, C1 controls and
// the Unicode line breaks, bidirectional and invisible format characters as
// \uNNNN, and each byte that is no part of valid UTF-8 as \xNN.
std::string VisibleText(std::string_view text);

// At most `length` characters (code points): the text itself when it is no
// longer, otherwise its beginning and its end with "…" between them.
std::string ShortenMiddle(std::string_view text, std::size_t length);

}  // namespace quarvel
