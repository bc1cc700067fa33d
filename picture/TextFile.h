#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace quarvel {

// Small text files beside the pictures (the location files of deep-zoom
// programs): written whole or not at all through ReplacingFile, read back
// whole up to a size.

// Writes `text` to `path` (the file system's encoding); the message of a
// failure naming the file and its cause, or an empty text.
std::string WriteTextFile(const std::string& path, const std::string& text);

// The file's bytes, or nothing with `failure` set (it cannot be opened, is
// not a regular file, or holds more than `most` bytes).
struct TextFileReading {
    std::optional<std::string> text;
    std::string failure;
};
TextFileReading ReadTextFile(const std::string& path, std::size_t most);

}  // namespace quarvel
