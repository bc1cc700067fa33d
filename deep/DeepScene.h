#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "deep/FloatExp.h"
#include "deep/MpReal.h"
#include "runtime/core/DecimalText.h"

namespace quarvel::deep {

// What reproduces a deep picture: the centre as decimal texts of any
// length, the extent (the view's width; its height is extent * height /
// width), the size in pixels and the iteration limit. Pixel (i, j), i from
// the left and j from the top, samples
//   c = (re - E/2 + (i + 1/2) E/W,  im + E H / (2 W) - (j + 1/2) E/W).
struct DeepScene {
    std::string centreRe = "0";
    std::string centreIm = "0";
    std::string extent = "4";
    int width = 0;
    int height = 0;
    std::int32_t limit = 0;
};

// A limit written as decimal digits only, "1" to "2147483647", or nothing
// (the core's rule, which the scene's written forms read too).
using quarvel::DeepLimitFromText;

// A scene that cannot be drawn; the message says which value and why.
class DeepSceneError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Pixel counts are limited to this many (about 2^31: the largest grid the
// counts array may hold).
inline constexpr std::int64_t kMaxDeepPixels = 1LL << 31;

// A checked scene with its numbers parsed.
struct DeepView {
    DeepScene scene;
    MpReal re{64}, im{64};  // the centre, at `bits`
    ExpReal extent;         // the view's width
    ExpReal spacing;        // extent / width: the distance between pixel centres
    mpfr_prec_t bits = 0;   // the reference orbit's precision
};

// The precision a view needs: about -log2(spacing) + 64 bits, at least 128.
mpfr_prec_t BitsFor(ExpReal spacing);

// Checks a place on its texts alone, before any conversion (so that no
// exponent overflows to infinity or zero): the three texts decimal numbers,
// the extent from 10^-100000 to 100, the centre within |re|, |im| <= 4.
// Throws DeepSceneError otherwise, naming the value.
void CheckPlace(const std::string& centreRe, const std::string& centreIm,
                const std::string& extent);

// Parses and checks the scene: its place as CheckPlace says, width and
// height at least 1 and at most kMaxDeepPixels pixels, limit at least 1.
// Throws DeepSceneError otherwise.
DeepView ParseDeepScene(const DeepScene& scene);

// The offset of pixel (i, j) from the centre: (-E/2 + (i + 1/2) E/W,
// E H / (2 W) - (j + 1/2) E/W).
ExpComplex PixelOffset(const DeepView& view, int i, int j);

// The largest |offset| of any pixel: the corners' distance from the centre.
ExpReal LargestOffset(const DeepView& view);

// How far the offsets of pixels at most `reach` from the reference point C
// (PixelOffset plus a shift) lie from their exact c - C at most: the
// spacing from the extent's 64 bits and two roundings to doubles, times a
// half-integer, the shift rounded once; against the decimal centre, C's
// rounding at view.bits (|C| < 8).
ExpReal OffsetError(const DeepView& view, ExpReal reach);

}  // namespace quarvel::deep
