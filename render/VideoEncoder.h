#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "render/CommandLine.h"

namespace quarvel {

// The arguments of the ffmpeg run that makes a video of `frames` frames
// (DIR/frame-00000.png on) at `fps`: H.264 by libx264, yuv420p (an odd
// width or height padded by one pixel, as 4:2:0 needs even sides), a
// constant frame rate, an MP4 file written to `out` whatever its name.
// Progress as key=value lines on the standard output. Without the
// program's name.
std::vector<std::string> VideoArguments(const std::string& folder, int frames,
                                        const std::string& fps, const std::string& out);

// Makes the video of a folder's frames (--encode-video) through ffmpeg,
// written as every file of ours is: to a temporary file beside the target,
// then flushed and renamed into place; a target that is not a regular file
// is refused before anything is encoded. The frames are the ones frames.tsv
// lists, each of which must be there. Progress and the time left go to
// stderr when it is a terminal. Returns the exit status: 0 written, 1 not
// written (ffmpeg missing or failing, the target refused), 2 a folder that
// holds no zoom's frames or lacks some.
int EncodeVideo(const VideoRequest& request, std::ostream& errors);

}  // namespace quarvel
