#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "colour/GradientText.h"

namespace quarvel {

// A gradient file is read whole; beyond this it is refused unread (a
// 256-line palette takes about 3 KiB, a large collection a few hundred).
inline constexpr std::size_t kMostGradientFileBytes = std::size_t{1} << 20;

// The gradients of the file at `path`, by its extension's format
// (GradientFormatFor), or the problem, naming the file: not there, not a
// regular file (a folder, a device, a FIFO, also behind a link), larger
// than kMostGradientFileBytes, unreadable (the system's reason), or what
// its reader says of its text.
GradientReading ReadGradientFile(const std::string& path);

// What --palette names: a built-in gradient by its name, a gradient's
// one-line form ("P:#RRGGBB,...", GradientToLine) when no file has that
// name, else a gradient file (a collection's first gradient).
GradientReading GradientFromArgument(const std::string& argument);

}  // namespace quarvel
