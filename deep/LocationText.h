#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarvel::deep {

// The location file that deep-zoom programs exchange: text lines
// "Name: value", of which "Re", "Im" (the centre's digits), "Zoom" (the
// picture's height spans 4 / Zoom of the plane) and "Iterations" (the
// limit) say where a picture is; other lines (colours, settings of other
// programs) are kept out of the reading. Our view's extent is its width,
// so a picture of W x H pixels has extent 4 / Zoom x W / H.
struct Location {
    std::string re;
    std::string im;
    std::string zoom;
    std::optional<std::int32_t> iterations;  // absent, or 1 .. 2147483647
};

// A location's text read back, or the problem, naming the line. Lines end
// in LF or CR LF; names are matched without regard to case; a value is
// the text after the colon, without the blanks around it. The numbers must
// be decimal texts (a point, never a comma), at most 100,000 characters
// each; Zoom positive; "Iterations" a whole number from 1 (a larger one,
// or a fraction as some programs write, is refused).
struct LocationReading {
    std::optional<Location> location;
    std::string problem;
};
LocationReading ReadLocation(std::string_view text);

// The text of a location, "Re: ", "Im: ", "Zoom: " and, when known,
// "Iterations: " lines, LF-ended.
std::string WriteLocation(const Location& location);

// The extent (the view's width) of a picture of width x height pixels at
// `zoom`: 4 / zoom x width / height, with 17 significant digits, or nothing
// where zoom is not a positive decimal text or the size is empty.
std::optional<std::string> ExtentOfZoom(const std::string& zoom, int width, int height);
// The zoom of a view of `extent` on width x height pixels:
// 4 / (extent x height / width), 17 significant digits.
std::optional<std::string> ZoomOfExtent(const std::string& extent, int width, int height);

}  // namespace quarvel::deep
