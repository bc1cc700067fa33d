/*
 * Parses three gradient file formats and a one-line form into gradients, and writes the own file
 * and the line back. The readers split the text into views of the caller's memory, stop at the
 * first fault and return it as a problem without gradients, even when earlier entries of a
 * collection were good. A gradient that was read passes through Checked last, where
 * GradientProblem judges it as a whole. The exported helpers for names, colours and numbers serve
 * readers and writers alike, which keeps the written forms readable again.
 */
#include "colour/GradientText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>

#include "colour/Palettes.h"
#include "runtime/core/TextWords.h"

namespace quarvel {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The lines of a text, without their ends ("\n", "\r\n").
std::vector<std::string_view> Lines(std::string_view text) {
    // Empty lines stay in the list, so that element i is line i + 1 in the problems. A final "\n"
    // adds no empty line after it: "a\n\nb\n" gives "a", "" and "b".
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return lines;
}

bool WholeNumber(std::string_view text, long long& value) {
    if (text.empty()) {
        return false;
    }
    // from_chars takes a minus but no plus and no leading blank, and reports a number too large
    // for long long as an error. The test of the end pointer refuses "12a", though value may hold
    // 12 by then: callers use it only after true.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

GradientReading Problem(std::string what) {
    return {{}, std::move(what)};
}

GradientReading AtLine(std::size_t line, std::string_view what) {
    return Problem("line " + std::to_string(line) + ": " + std::string(what));
}

// The gradient read, or its problem as a whole.
GradientReading Checked(Gradient gradient) {
    // The problem is a text, empty when there is none; the gradient is moved only after it has
    // passed.
    if (std::string problem = GradientProblem(gradient); !problem.empty()) {
        return Problem(std::move(problem));
    }
    return {{std::move(gradient)}, {}};
}

char Lower(char c) {
    // ASCII letters only, so the locale cannot change which extensions match.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EndsWithNoCase(std::string_view text, std::string_view end) {
    if (text.size() < end.size()) {
        return false;
    }
    return std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                      [](char a, char b) { return Lower(a) == Lower(b); });
}

// The value of `key=` in a .ugr line, up to the next blank (a quoted value
// up to its closing quote), or none.
std::optional<std::string_view> UgrValue(std::string_view line, std::string_view key) {
    // Looks at each place where key occurs until one is a whole word directly followed by '='. For
    // "index" in "myindex=3 index=5" the match at 2 has no blank before it, so the search goes on
    // from 3 and finds the one at 10, giving "5".
    std::size_t from = 0;
    while (true) {
        const std::size_t at = line.find(key, from);
        if (at == std::string_view::npos) {
            return std::nullopt;
        }
        const bool starts = at == 0 || IsBlank(line[at - 1]);
        const std::size_t value = at + key.size();
        if (starts && value < line.size() && line[value] == '=') {
            std::string_view rest = line.substr(value + 1);
            if (!rest.empty() && rest.front() == '"') {
                rest.remove_prefix(1);
                // Without a closing quote find() gives npos, and the value runs to the end of the
                // line.
                return rest.substr(0, rest.find('"'));
            }
            std::size_t end = 0;
            while (end < rest.size() && !IsBlank(rest[end])) {
                ++end;
            }
            return rest.substr(0, end);
        }
        from = at + 1;
    }
}

}  // namespace

namespace {

bool IsNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view(" _.+-()").find(c) != std::string_view::npos;
}

}  // namespace

// An empty name passes, as a gradient may have none; the writers then leave the name out.
bool IsGradientName(std::string_view name) {
    // No blank at either end: every file's line trims them off.
    return name.size() <= kLongestGradientName &&
           (name.empty() || (name.front() != ' ' && name.back() != ' ')) &&
           std::all_of(name.begin(), name.end(), IsNameCharacter);
}

// The result always passes IsGradientName. Length and characters are counted in bytes, so a letter
// that takes two bytes in UTF-8 becomes "__"; a tab inside the name becomes '_' as well.
std::string FittedGradientName(std::string_view name) {
    // Trimmed again after the cut, which may end on a blank.
    std::string fitted(Trimmed(Trimmed(name).substr(0, kLongestGradientName)));
    for (char& c : fitted) {
        if (!IsNameCharacter(c)) {
            c = '_';
        }
    }
    return fitted;
}

GradientFormat GradientFormatFor(std::string_view fileName) {
    if (EndsWithNoCase(fileName, ".map")) {
        return GradientFormat::Map;
    }
    if (EndsWithNoCase(fileName, ".ugr")) {
        return GradientFormat::Ugr;
    }
    return GradientFormat::Own;
}

std::string ColourToHex(Colour colour) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text = "#";
    for (const int channel : {RedOf(colour), GreenOf(colour), BlueOf(colour)}) {
        // The high half of the channel comes first: 0xa5 gives 'a', then '5'.
        text += kDigits[channel >> 4];
        text += kDigits[channel & 15];
    }
    return text;
}

bool HexToColour(std::string_view text, Colour& colour) {
    if (text.size() != 7 || text[0] != '#') {
        return false;
    }
    // Unsigned, because from_chars accepts a minus sign for signed types, and "#-12345" would then
    // pass the length test.
    unsigned value = 0;
    const auto result = std::from_chars(text.data() + 1, text.data() + 7, value, 16);
    if (result.ec != std::errc() || result.ptr != text.data() + 7) {
        return false;
    }
    // Written only once all six digits are read, so colour keeps its value on failure. "#1a5fb4"
    // gives 0x1a5fb4, that is red 26, green 95 and blue 180.
    colour = RGB(static_cast<int>(value >> 16), static_cast<int>((value >> 8) & 0xff),
                 static_cast<int>(value & 0xff));
    return true;
}

std::string RoundTripNumber(double value) {
    std::array<char, 40> buffer{};
    // Without a precision to_chars writes the shortest text that reads back to the same double,
    // 0.1 as "0.1". That takes at most 24 characters, so the buffer is never too short.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

bool NumberFromText(std::string_view text, double& value) {
    if (text.empty() || text.front() == '+') {
        return false;
    }
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also reads "inf" and "nan" as numbers, which isfinite turns down; the end pointer
    // turns down "0.5x".
    return result.ec == std::errc() && result.ptr == text.data() + text.size() &&
           std::isfinite(value);
}

GradientReading ReadOwnGradient(std::string_view text) {
    const std::vector<std::string_view> lines = Lines(text);
    if (lines.empty()) {
        return Problem("the file is empty");
    }
    const std::vector<std::string_view> head = TextWords(lines[0]);
    long long version = 0;
    // The header has to be the very first line: blank lines and lines with ';' are passed over
    // only after it.
    if (head.size() != 2 || head[0] != "quarvel-gradient" || !WholeNumber(head[1], version)) {
        return AtLine(1, "not \"quarvel-gradient 1\": not a gradient file of this program");
    }
    // Any other whole number ends here, 0 and negative ones included, before lines of an unknown
    // layout are taken for key colours.
    if (version != 1) {
        return AtLine(1, "version " + std::string(head[1]) +
                             " of the gradient file; this program reads version 1");
    }
    Gradient gradient;
    bool named = false;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = Trimmed(lines[i]);
        if (line.empty() || line.front() == ';') {
            continue;
        }
        // A "name " with nothing after it has lost its blank to Trimmed, hence the second test; it
        // sets an empty name and still counts as the one name allowed.
        if (line.substr(0, 5) == "name " || line == "name") {
            const std::string_view name = Trimmed(line.substr(4));
            if (named) {
                return AtLine(i + 1, "a second name");
            }
            if (!IsGradientName(name)) {
                return AtLine(i + 1, "a name of more than 64 characters or with characters "
                                     "other than letters, digits, blanks and _.+-()");
            }
            gradient.name = std::string(name);
            named = true;
            continue;
        }
        const std::vector<std::string_view> words = TextWords(line);
        GradientStop stop;
        if (words.size() != 2 || !NumberFromText(words[0], stop.position) ||
            !HexToColour(words[1], stop.colour)) {
            return AtLine(i + 1, "not \"POSITION #RRGGBB\"");
        }
        if (!(stop.position >= 0 && stop.position <= 1)) {
            return AtLine(i + 1, "a position outside 0 to 1");
        }
        // Equal positions pass this test, only a step back is refused. The order is demanded here,
        // whereas the entries of a .ugr collection are sorted.
        if (!gradient.stops.empty() && stop.position < gradient.stops.back().position) {
            return AtLine(i + 1, "a position before the one above it");
        }
        // Tested before the push, so exactly kMostGradientStops are taken and the line of the next
        // one is named.
        if (gradient.stops.size() == kMostGradientStops) {
            return AtLine(i + 1, "more than " + std::to_string(kMostGradientStops) +
                                     " key colours");
        }
        gradient.stops.push_back(stop);
    }
    if (gradient.stops.empty()) {
        return Problem("the file has no key colour");
    }
    return Checked(std::move(gradient));
}

std::string WriteOwnGradient(const Gradient& gradient) {
    std::string text = "quarvel-gradient 1\n";
    if (!gradient.name.empty()) {
        text += "name " + gradient.name + "\n";
    }
    // Positions go out in the list's order, which ReadOwnGradient requires to be rising.
    for (const GradientStop& stop : gradient.stops) {
        text += RoundTripNumber(stop.position) + " " + ColourToHex(stop.colour) + "\n";
    }
    return text;
}

// Blank lines are skipped and do not count towards n. The positions therefore wait until every
// line is read: four colours land at 0, 0.25, 0.5 and 0.75, and the last always stays below 1.
GradientReading ReadMapPalette(std::string_view text, std::string_view name) {
    std::vector<Colour> colours;
    const std::vector<std::string_view> lines = Lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string_view> words = TextWords(lines[i]);
        if (words.empty()) {
            continue;
        }
        std::array<long long, 3> rgb{};
        for (std::size_t k = 0; k < 3; ++k) {
            // Short-circuits on a missing word, so "10 20" is refused without reading past the
            // words.
            if (k >= words.size() || !WholeNumber(words[k], rgb[k])) {
                return AtLine(i + 1, "not three whole numbers \"R G B\"");
            }
            if (rgb[k] < 0 || rgb[k] > 255) {
                return AtLine(i + 1, "a channel outside 0 to 255");
            }
        }
        if (colours.size() == 256) {
            return AtLine(i + 1, "more than 256 colours");
        }
        colours.push_back(RGB(static_cast<int>(rgb[0]), static_cast<int>(rgb[1]),
                              static_cast<int>(rgb[2])));
    }
    if (colours.empty()) {
        return Problem("the palette has no colour");
    }
    Gradient gradient{FittedGradientName(name), {}};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        gradient.stops.push_back(
            {static_cast<double>(i) / static_cast<double>(colours.size()), colours[i]});
    }
    return Checked(std::move(gradient));
}

// A walk over the lines with two states: inside tells whether an entry is open, inColours whether
// its present section holds colours. Each finished entry is sorted, checked and added at its "}".
GradientReading ReadUgrCollection(std::string_view text) {
    GradientReading reading;
    const std::vector<std::string_view> lines = Lines(text);
    bool inside = false;
    bool inColours = true;
    Gradient gradient;
    std::size_t opened = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = Trimmed(lines[i]);
        if (!inside) {
            if (line.empty() || line.front() == ';') {
                continue;
            }
            if (line.back() != '{') {
                return AtLine(i + 1, "not the start of an entry, \"NAME {\"");
            }
            // The word before "{" is only the first choice of name; a title found later in the
            // entry replaces it.
            gradient = Gradient{FittedGradientName(Trimmed(line.substr(0, line.size() - 1))), {}};
            inside = true;
            // Pairs that come before any section heading count as colours, so each entry starts in
            // this state, whatever section the one before it ended in.
            inColours = true;
            // Some faults show only at the entry's end or at the end of the text; they are
            // reported at the line that opened it.
            opened = i + 1;
            continue;
        }
        if (line == "}") {
            inside = false;
            if (gradient.stops.empty()) {
                continue;
            }
            // The pairs may stand in any order in the file, so they are put in order of position
            // before the check.
            std::sort(gradient.stops.begin(), gradient.stops.end(),
                      [](const GradientStop& a, const GradientStop& b) {
                          return a.position < b.position;
                      });
            GradientReading one = Checked(std::move(gradient));
            if (!one.problem.empty()) {
                return AtLine(opened, one.problem);
            }
            // The gradient was moved away above; the next "NAME {" assigns a fresh one before
            // anything is added again.
            reading.gradients.push_back(std::move(one.gradients.front()));
            continue;
        }
        // A section "gradient:" holds the colours; others ("opacity:")
        // their own pairs, which are not read.
        if (!line.empty() && line.back() == ':' && line.find('=') == std::string_view::npos) {
            inColours = line == "gradient:";
            continue;
        }
        if (!inColours) {
            continue;
        }
        if (const auto title = UgrValue(line, "title")) {
            gradient.name = FittedGradientName(*title);
        }
        const auto index = UgrValue(line, "index");
        const auto color = UgrValue(line, "color");
        // A line with neither, such as "smooth=no", passes this test and adds nothing.
        if (index.has_value() != color.has_value()) {
            return AtLine(i + 1, "an index without a color or a color without an index");
        }
        if (index) {
            long long at = 0;
            long long value = 0;
            if (!WholeNumber(*index, at) || at < 0 || at > 399) {
                return AtLine(i + 1, "an index that is not a whole number from 0 to 399");
            }
            if (!WholeNumber(*color, value) || value < 0 || value > 0xffffff) {
                return AtLine(i + 1, "a color that is not a whole number from 0 to 16777215");
            }
            if (gradient.stops.size() == kMostGradientStops) {
                return AtLine(i + 1, "more than " + std::to_string(kMostGradientStops) +
                                         " key colours in one entry");
            }
            // Index 100 becomes position 0.25, and 399, the highest, 0.9975. The number already
            // has red in its low byte, as RGB() packs it, so it is taken over without swapping:
            // 255 is pure red.
            gradient.stops.push_back({static_cast<double>(at) / 400.0,
                                      static_cast<Colour>(value)});
        }
    }
    if (inside) {
        return AtLine(opened, "an entry without its closing \"}\"");
    }
    if (reading.gradients.empty()) {
        return Problem("the collection has no gradient with a colour");
    }
    return reading;
}

GradientReading ReadGradientText(std::string_view text, GradientFormat format,
                                 std::string_view name) {
    // The name reaches only the .map reader, as the other two formats carry names in their text.
    // Own leaves the switch, so that the function ends in a return for every value.
    switch (format) {
        case GradientFormat::Map:
            return ReadMapPalette(text, name);
        case GradientFormat::Ugr:
            return ReadUgrCollection(text);
        case GradientFormat::Own:
            break;
    }
    return ReadOwnGradient(text);
}

std::string GradientToLine(const Gradient& gradient) {
    // The name alone is written only when the stops agree too. A changed gradient still called
    // "ocean" is written in full, "ocean=0:#...", and so does not turn back into the built-in one
    // when read.
    if (const auto builtIn = BuiltInGradient(gradient.name); builtIn && *builtIn == gradient) {
        return gradient.name;
    }
    std::string line = gradient.name.empty() ? std::string() : gradient.name + "=";
    for (std::size_t i = 0; i < gradient.stops.size(); ++i) {
        if (i > 0) {
            line += ',';
        }
        line += RoundTripNumber(gradient.stops[i].position) + ":" +
                ColourToHex(gradient.stops[i].colour);
    }
    return line;
}

GradientReading GradientFromLine(std::string_view line) {
    line = Trimmed(line);
    if (auto builtIn = BuiltInGradient(line)) {
        return {{std::move(*builtIn)}, {}};
    }
    if (line.find(':') == std::string_view::npos) {
        // Only the first 40 characters are quoted, so a long argument cannot swamp the message.
        return Problem("\"" + std::string(line.substr(0, 40)) +
                       "\" is neither a built-in gradient nor key colours \"P:#RRGGBB,...\"");
    }
    Gradient gradient;
    // A name that passes IsGradientName holds no '=', ':' or ',', so the first '=' ends it and the
    // separators of the key colours stay unambiguous.
    if (const std::size_t equals = line.find('='); equals != std::string_view::npos) {
        const std::string_view name = Trimmed(line.substr(0, equals));
        if (!IsGradientName(name)) {
            return Problem("the gradient's name is not one (up to 64 letters, digits, blanks "
                           "and _.+-())");
        }
        gradient.name = std::string(name);
        line.remove_prefix(equals + 1);
    }
    std::size_t count = 0;
    while (true) {
        const std::size_t comma = line.find(',');
        // At the last item comma is npos and substr takes all that is left. Items are not trimmed,
        // so a blank after a comma is refused, and a trailing comma leaves an empty item:
        // "0:#ff0000," fails at key colour 2.
        const std::string_view item = line.substr(0, comma);
        const std::size_t colon = item.find(':');
        GradientStop stop;
        if (colon == std::string_view::npos || !NumberFromText(item.substr(0, colon), stop.position) ||
            !HexToColour(item.substr(colon + 1), stop.colour)) {
            return Problem("key colour " + std::to_string(count + 1) +
                           " is not \"POSITION:#RRGGBB\"");
        }
        if (++count > kMostGradientStops) {
            return Problem("more than " + std::to_string(kMostGradientStops) + " key colours");
        }
        gradient.stops.push_back(stop);
        if (comma == std::string_view::npos) {
            break;
        }
        line.remove_prefix(comma + 1);
    }
    // The loop looks at neither the range nor the order of the positions; GradientProblem's word
    // on the whole gradient decides.
    return Checked(std::move(gradient));
}

}  // namespace quarvel
