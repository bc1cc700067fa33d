#pragma once

#include <string>
#include <vector>

namespace quarvel {

// What a zoom's frames are, before any is rendered: each frame's extent
// text, its file's name, and which run renders it.

// The extent texts of frames 0 .. frames - 1: frame k has
// from (to / from)^(k / (frames - 1)), worked out in MPFR on the decimal
// texts (the extents may lie far below what a double holds) and written
// with 20 significant digits; the first and the last are the texts as
// given. Throws deep::DeepSceneError for a text that is not a positive
// decimal number, and std::invalid_argument for fewer than 2 frames.
std::vector<std::string> ZoomExtents(const std::string& from, const std::string& to, int frames);

// "frame-00042.png": five digits, so that names sort in frame order.
std::string FrameName(int frame);

// The name of the table of a zoom's frames in its folder.
inline constexpr char kFramesTable[] = "frames.tsv";

// The table's text: one line per frame, its number, a tab and its extent
// text. Every part of a zoom writes the same text.
std::string FramesTable(const std::vector<std::string>& extents);

// Whether frame k is share `part` of `parts` (1 <= part <= parts): the
// frames with k mod parts = part - 1, so the shares of parts 1 .. parts
// hold every frame once, and each share goes from shallow to deep.
inline bool InPart(int frame, int part, int parts) {
    return frame % parts == part - 1;
}

}  // namespace quarvel
