#pragma once

#include <string>
#include <vector>

#include "deep/ZoomExtents.h"

namespace quarvel {

// What a zoom's frames are, before any is rendered: each frame's extent
// text, its file's name, and which run renders it.

// The extent texts of the frames: deep::ZoomExtents (deep/ZoomExtents.h).
using deep::ZoomExtents;

// "frame-00042.png": five digits, so that names sort in frame order.
std::string FrameName(int frame);

// The name of the table of a zoom's frames in its folder.
inline constexpr char kFramesTable[] = "frames.tsv";

// The table's text: one line per frame, its number, a tab and its extent
// text. Every part of a zoom writes the same text.
std::string FramesTable(const std::vector<std::string>& extents);

// Whether frame k is share `part` of `parts` (1 <= part <= parts): the
// frames with k mod parts = part - 1, so the shares of parts 1 .. parts
// hold every frame once, and each share goes from shallow to deep. With
// keyframes, k counts the keyframes' groups instead (render/Keyframes.h).
inline bool InPart(int frame, int part, int parts) {
    return frame % parts == part - 1;
}

}  // namespace quarvel
