#pragma once

#include <iosfwd>

#include "render/CommandLine.h"

namespace quarvel {

// Renders the frames of a zoom that are this run's share (--render-zoom)
// into the zoom's folder, made if missing: each frame-NNNNN.png is the
// picture `quarvel --render` draws of its view (RunRender with --deep and
// the frame's extent text), written by the safe writer, so a name present
// is a whole frame; frames.tsv, the same text from every part, lists them.
// A frame already there with this zoom's view and size is kept; a frame or
// a table of another zoom stops the run before anything is written. One
// reference orbit, at the precision of the zoom's deepest frame, serves
// every frame. With keyframes (render/Keyframes.h), a group's frames are
// resampled from its keyframe (render/Resample.h), the anchor being its
// exact frame; the shares are then of the groups, and an exact zoom renders
// a resampled frame again. Progress and the time left go to stderr when it
// is a terminal. Needs a QApplication (the palette). Returns the exit status:
// 0 every frame of the share is there, 1 something could not be written
// (or the folder holds another zoom), 2 a bad argument, 3 a run-time error.
int RunZoom(const RenderRequest& request, const ZoomRequest& zoom, std::ostream& errors);

}  // namespace quarvel
