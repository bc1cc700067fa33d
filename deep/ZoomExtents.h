#pragma once

#include <string>
#include <vector>

namespace quarvel::deep {

// The extent texts of frames 0 .. frames - 1: frame k has
// from (to / from)^(k / (frames - 1)), worked out in MPFR on the decimal
// texts (the extents may lie far below what a double holds) and written
// with 20 significant digits; the first and the last are the texts as
// given. Throws deep::DeepSceneError for a text that is not a positive
// decimal number, and std::invalid_argument for fewer than 2 frames.
std::vector<std::string> ZoomExtents(const std::string& from, const std::string& to, int frames);

}  // namespace quarvel::deep
