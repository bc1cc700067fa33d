#pragma once

#include <map>
#include <optional>
#include <string>

class QIODevice;

namespace quarvel {

// The text entries of a PNG file (tEXt, zTXt and iTXt, as UTF-8), read
// from the chunks before its pixel data, every chunk's checksum checked,
// without decoding a pixel and without libpng (whose warnings would reach
// stderr). Or the cause, in words, of a file that is no PNG, is corrupt
// (a checksum that does not match, a chunk cut short or malformed, text
// that does not inflate) or is too large: wider or higher than
// `largestSide` pixels, a chunk before the pixels of more than 16 MiB, or
// text that inflates to more.
struct PngTextReading {
    std::optional<std::map<std::string, std::string>> entries;
    std::string cause;
};
PngTextReading ReadPngText(QIODevice& file, int largestSide);

// Whether the device starts with the PNG signature (read without moving on).
bool StartsLikePng(QIODevice& file);

}  // namespace quarvel
