#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarvel {

// Numbers written out in decimal digits for what no Single or Integer holds
// (a deep view's centre, extent and limit): their syntax, the same in every
// locale. The scene's written forms and the deep engine read them alike.

// Whether text is a decimal number: an optional sign, digits with an
// optional point (at least one digit), an optional exponent (e or E, an
// optional sign, digits). No blanks, no other characters.
bool IsDecimalText(std::string_view text);

// A limit written as decimal digits only, "1" to "2147483647", or nothing.
std::optional<std::int32_t> DeepLimitFromText(const std::string& text);

}  // namespace quarvel
