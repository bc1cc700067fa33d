#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace quarvel {

// The words of a text, split at runs of blanks (spaces and tabs): how the
// entries and files that hold several values in a line are read.
inline std::vector<std::string_view> TextWords(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && blank(text[i])) {
            ++i;
        }
        const std::size_t start = i;
        while (i < text.size() && !blank(text[i])) {
            ++i;
        }
        if (i > start) {
            words.push_back(text.substr(start, i - start));
        }
    }
    return words;
}

}  // namespace quarvel
