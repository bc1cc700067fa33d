#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quarvel {

// A counts array as the bytes of a NumPy .npy file (format 1.0):
// little-endian int32, shape (height, width), row-major from the top; -1
// for never escaped. Throws std::invalid_argument when the counts are not
// width x height, std::bad_alloc when memory runs out.
std::vector<unsigned char> EncodeCountsNpy(std::span<const std::int32_t> counts, int width,
                                           int height);


// Writes a counts array (height x width, row-major from the top; what the
// values mean is the engine's) as a NumPy .npy file, whole or not at all, by the same
// rules as a picture (ReplacingFile.h): what is not a regular file is never
// replaced, and a failure leaves no half file. Returns the message of a
// failure, naming the path and the cause, or an empty text.
std::string WriteCounts(const std::string& path, std::span<const std::int32_t> counts, int width,
                        int height);

// The failure WriteCounts would report for a target it refuses before
// writing anything (one that is there and is not a regular file), or an
// empty text: to refuse it before the work of making the counts.
std::string CountsRefusal(const std::string& path);

}  // namespace quarvel
