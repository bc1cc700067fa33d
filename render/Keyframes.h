#pragma once

#include <string>
#include <vector>

namespace quarvel {

// The keyframes of a zoom (--keyframes): the frames taken in the order of
// shrinking extent and cut into groups, each spanning at most one halving
// of the extent. A group's keyframe is the view of its deepest frame (the
// anchor) at twice the frames' width and height and twice its extent: that
// frame is the keyframe's centre, pixel for pixel, and every other frame of
// the group, whose extent lies between the anchor's and twice it, is the
// keyframe resampled at its view (render/Resample.h). With a whole number
// of frames per halving the anchors lie exactly on the halvings.
struct KeyframeGroup {
    std::vector<int> frames;  // shallowest first; the anchor last
    int anchor = 0;
    // The keyframe's extent: twice the anchor's text, digit for digit.
    // Empty when the group's frames are rendered each on its own (a
    // keyframe has four frames' pixels: worth it only for more frames).
    std::string keyframeExtent;
};

// A keyframe pays for itself only for groups of more frames than this:
// it holds (2 W) x (2 H) pixels.
inline constexpr int kFramesAKeyframeCosts = 4;

// The groups of the frames with these extent texts (decimal, positive, as
// ZoomExtents writes them), shallowest group first; each frame in exactly
// one group. The first frame (the shallowest) is a group of its own.
std::vector<KeyframeGroup> KeyframeGroups(const std::vector<std::string>& extents);

// How many times frame's extent holds anchor's (from 1 to 2 within a
// group), from the two decimal texts.
double ExtentRatio(const std::string& frame, const std::string& anchor);

// The decimal text of twice the value of `text` (an optional sign, digits
// with an optional point, an optional exponent), its exponent kept:
// "1.25e-7" -> "2.50e-7", "0.5" -> "1.0", "7" -> "14".
std::string TwiceDecimal(const std::string& text);

// log2 of the positive decimal text's value, to about 1e-15 of its size
// (for texts far beyond a double's range too).
double Log2OfDecimal(const std::string& text);

}  // namespace quarvel
