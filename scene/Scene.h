#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "colour/Colouring.h"
#include "plotting/ClientSize.h"
#include "plotting/Region.h"
#include "runtime/core/Single.h"

namespace quarvel {

// The most characters a number of a bookmark's entries may have, checked
// before it is converted: the digits of a centre at the deepest extent,
// 1e-100000, with room for its sign, point and exponent.
inline constexpr std::size_t kLongestNumberText = 100100;

// Where the deep engine looks: the centre in decimal digits (as many as
// its depth needs) and the view's width; its height follows the client.
struct DeepPlace {
    std::string centreRe;
    std::string centreIm;
    std::string extent;
    friend bool operator==(const DeepPlace&, const DeepPlace&) = default;
};

// What reproduces a picture: the region the Single engine plots, the step
// count and iteration limit it is plotted with, and the size of the client
// area it is drawn on. Passed by value. With a deep place the picture is the
// deep engine's, placed there, with its own limit (the region is then the
// last Single view, for the way back; steps and iterations are not its).
struct Scene {
    Region region;
    Integer steps = 0;
    Integer iterations = 0;
    ClientSize client;
    std::optional<DeepPlace> deep = std::nullopt;
    std::int32_t deepIterations = 0;  // 1 to 2147483647; 0 where unknown
    // How the picture is coloured; none: the engine's own default (the red
    // rule for the default engine, deep::DeepColouring for the deep one).
    std::optional<Colouring> colouring = std::nullopt;
    friend bool operator==(const Scene&, const Scene&) = default;
};

// The four values "XLow XHigh YLow YHigh", each written so that it reads
// back to the same Single, and read back.
std::string RegionToText(const Region& region);
std::optional<Region> RegionFromText(std::string_view text);

// The command line that renders the scene into `out` without a window,
// started as `program` (written as one shell word, quoted where it needs):
// "PROGRAM --render OUT --region XL XH YL YH --steps S --iterations N
// --size WxH" (the size left out when unknown), the region's values
// written to read back to the same Singles; for a deep scene
// "PROGRAM --render OUT --deep --centre RE IM --extent E --iterations N
// --size WxH", the texts as they are kept; a colouring of its own follows
// as "--colouring TEXT" and, for a gradient, "--palette LINE"
// (colour/ColouringText.h, colour/GradientText.h).
std::string RenderCommandLine(const Scene& scene, std::string_view program, std::string_view out);

// The written form of a scene: named text entries, as a picture file keeps
// them. "Region", "Steps" and "Iterations" always; "Size" ("WxH") when the
// client size is known (width and height above 0). A deep scene has
// "Engine" ("deep"), "Centre" ("RE IM"), "Extent" and "Iterations" in
// place of the first three. A colouring of its own adds "Colouring" and,
// for a gradient, "Palette" (the gradient's one-line form).
using SceneEntries = std::map<std::string, std::string>;
SceneEntries WriteScene(const Scene& scene);

// A scene read back from its entries, or the problem, naming the entry that
// is missing, unreadable or holds a number longer than kLongestNumberText;
// the size is read by ClientSizeFromText. Entries it does not know are left
// alone; without "Size" the client size is 0 x 0 (for the caller to take
// from the picture), without "Colouring" the colouring is the engine's. Whether the deep engine draws a deep view is the
// engine's to say: its readers read through deep::ReadDrawableScene
// (deep/DeepSurfaceEngine.h).
struct SceneReading {
    std::optional<Scene> scene;
    std::string problem;
};
SceneReading ReadScene(const SceneEntries& entries);

}  // namespace quarvel
