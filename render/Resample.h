#pragma once

#include <QImage>

namespace quarvel {

// A frame made from its group's keyframe (render/Keyframes.h) by area
// averaging: the keyframe, K x L pixels about the zoom's centre, has
// pixels `scale` times smaller than the frame's (1 <= scale <= 2 within a
// group), and each of the frame's width x height pixels is the mean of the
// keyframe's colours over the square it covers there, each keyframe pixel
// weighed by the area it shares with it, the 8-bit channels rounded to
// the nearest. Frame pixel (i, j) covers the keyframe's
//   x from K/2 + scale (i - width/2) to that + scale, y likewise from L/2:
// at scale 1, with K - width and L - height even, it is one keyframe
// pixel, whose colour it takes exactly. Parts beyond the keyframe (scale
// above 2 by a rounding) are left out of the mean. On the program's pool;
// a 32-bit RGB picture. Throws std::bad_alloc when memory runs out.
QImage FrameFromKeyframe(const QImage& keyframe, double scale, int width, int height);

}  // namespace quarvel
