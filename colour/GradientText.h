#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "colour/Gradient.h"

namespace quarvel {

// The written forms of gradients: the program's own gradient file, the
// 256-line ".map" RGB palette and the ".ugr" gradient collection, and the
// one-line form the bookmarks' "Palette" entry and --palette hold. Every
// reader names the line and what is wrong with it; none converts by the
// locale.

// A gradient's name: up to 64 characters, each a letter, a digit, a blank (none at either end)
// or one of "_.+-()", so that it fits in the one-line form and a status
// line. Imported names are made to fit (other characters become '_').
inline constexpr std::size_t kLongestGradientName = 64;
bool IsGradientName(std::string_view name);
std::string FittedGradientName(std::string_view name);

enum class GradientFormat {
    Own,  // "quarvel-gradient 1" and its lines
    Map,  // up to 256 lines "R G B", each 0 to 255, anything after ignored
    Ugr,  // entries "NAME {" ... "}" with "index=I color=C" pairs
};

// By the name's extension (".map", ".ugr", case aside), else Own.
GradientFormat GradientFormatFor(std::string_view fileName);

struct GradientReading {
    std::vector<Gradient> gradients;  // one but for a .ugr collection
    std::string problem;              // empty when read
};

// The program's own file:
//   quarvel-gradient 1
//   name NAME                  (optional, once)
//   POSITION #RRGGBB           (one per key colour, in order, 0 to 1)
// blank lines and lines starting with ';' aside. A version above 1 is
// named as newer than this program reads.
GradientReading ReadOwnGradient(std::string_view text);
std::string WriteOwnGradient(const Gradient& gradient);

// A .map palette: line i of n (n up to 256) is the key colour at i / n,
// named `name` (the file's, without extension).
GradientReading ReadMapPalette(std::string_view text, std::string_view name);

// A .ugr collection: each entry's title (else the word before "{") as its
// name; its "index=I color=C" pairs as key colours at I / 400 (I from 0 to
// 399), C being red + 256 green + 65536 blue, in decimal; entries without
// a colour are skipped; "smooth" and other keys are ignored, and so are
// sections other than "gradient:" (such as "opacity:").
GradientReading ReadUgrCollection(std::string_view text);

// Any of the three by its format.
GradientReading ReadGradientText(std::string_view text, GradientFormat format,
                                 std::string_view name);

// The one-line form: the name alone for a built-in gradient as it is
// built in, else "[NAME=]P:#RRGGBB,P:#RRGGBB,..." (positions written so
// that they read back to the same double). Read back to the same gradient.
std::string GradientToLine(const Gradient& gradient);
GradientReading GradientFromLine(std::string_view line);

// "#rrggbb" and back (either case).
std::string ColourToHex(Colour colour);
bool HexToColour(std::string_view text, Colour& colour);

// A number written to read back to the same double, without the locale,
// and read back (the whole text; finite values only).
std::string RoundTripNumber(double value);
bool NumberFromText(std::string_view text, double& value);

}  // namespace quarvel
