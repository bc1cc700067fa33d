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

// A whole number written as decimal digits only (no sign, no blanks), from
// 1 to `most` (at most 2^62), or nothing: the one reading of counts, sizes
// and limits typed as text.
constexpr std::optional<std::int64_t> WholeFromText(std::string_view text, std::int64_t most) {
    if (text.empty() || text.size() > 18) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > most) {
        return std::nullopt;
    }
    return value;
}

// A limit written as decimal digits only, "1" to "2147483647", or nothing.
std::optional<std::int32_t> DeepLimitFromText(const std::string& text);

}  // namespace quarvel
