#include "deep/LocationText.h"

#include <mpfr.h>

#include <algorithm>

#include "deep/MpReal.h"
#include "runtime/core/Concat.h"
#include "runtime/core/DecimalText.h"

namespace quarvel::deep {

namespace {

// As many as a bookmark's entries may hold: a centre of this many digits
// reaches far past the deepest view the engine draws.
constexpr std::size_t kMostCharacters = 100000;
// 17 digits hold a double's worth; the extent's digits need no more.
constexpr int kDigits = 17;
// Zoom texts are converted at this precision: the result has 17 digits.
constexpr mpfr_prec_t kBits = 96;

std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // ASCII only: the names are fixed English words.
               const auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}


// a / b x c / d with a, b texts, c and d sizes; nothing for texts that are
// no positive numbers.
std::optional<std::string> Ratio(const std::string& numerator, const std::string& over, long width,
                                 long height) {
    if (!IsDecimalText(numerator) || !IsDecimalText(over) || width < 1 || height < 1 ||
        over.size() > kMostCharacters) {
        return std::nullopt;
    }
    const MpReal n = DecimalToMp(numerator, kBits);
    const MpReal d = DecimalToMp(over, kBits);
    if (mpfr_sgn(d.get()) <= 0 || !mpfr_number_p(d.get()) || !mpfr_number_p(n.get())) {
        return std::nullopt;
    }
    MpReal q(kBits);
    mpfr_div(q.get(), n.get(), d.get(), MPFR_RNDN);
    mpfr_mul_si(q.get(), q.get(), width, MPFR_RNDN);
    mpfr_div_si(q.get(), q.get(), height, MPFR_RNDN);
    if (!mpfr_regular_p(q.get())) {
        return std::nullopt;
    }
    return MpToDecimal(q, kDigits);
}

}  // namespace

LocationReading ReadLocation(std::string_view text) {
    LocationReading reading;
    Location location;
    bool hasRe = false, hasIm = false, hasZoom = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        const std::string_view name = Trimmed(line.substr(0, colon));
        const std::string_view value = Trimmed(line.substr(colon + 1));
        const bool isRe = SameName(name, "Re"), isIm = SameName(name, "Im"),
                   isZoom = SameName(name, "Zoom");
        if (isRe || isIm || isZoom) {
            if (value.size() > kMostCharacters) {
                reading.problem = Concat({"its \"", std::string(name), "\" line is longer than ",
                                          std::to_string(kMostCharacters), " characters"});
                return reading;
            }
            if (!IsDecimalText(value)) {
                reading.problem =
                    Concat({"its \"", std::string(name), "\" line is not a decimal number"});
                return reading;
            }
            (isRe ? location.re : isIm ? location.im : location.zoom) = std::string(value);
            (isRe ? hasRe : isIm ? hasIm : hasZoom) = true;
        } else if (SameName(name, "Iterations")) {
            location.iterations = DeepLimitFromText(std::string(value));
            if (!location.iterations) {
                reading.problem =
                    "its \"Iterations\" line is not a whole number from 1 to 2147483647";
                return reading;
            }
        }
    }
    if (!hasRe || !hasIm || !hasZoom) {
        reading.problem = Concat({"it has no \"",
                                  !hasRe   ? "Re"
                                  : !hasIm ? "Im"
                                           : "Zoom",
                                  "\" line: not a location"});
        return reading;
    }
    const MpReal zoom = DecimalToMp(location.zoom, kBits);
    if (mpfr_sgn(zoom.get()) <= 0 || !mpfr_number_p(zoom.get())) {
        reading.problem = "its \"Zoom\" line is not a positive number";
        return reading;
    }
    reading.location = std::move(location);
    return reading;
}

std::string WriteLocation(const Location& location) {
    std::string text =
        Concat({"Re: ", location.re, "\nIm: ", location.im, "\nZoom: ", location.zoom, "\n"});
    if (location.iterations) {
        text += Concat({"Iterations: ", std::to_string(*location.iterations), "\n"});
    }
    return text;
}

std::optional<std::string> ExtentOfZoom(const std::string& zoom, int width, int height) {
    return Ratio("4", zoom, width, height);
}

std::optional<std::string> ZoomOfExtent(const std::string& extent, int width, int height) {
    // 4 / (extent x height / width) = 4 / extent x width / height
    return Ratio("4", extent, width, height);
}

}  // namespace quarvel::deep
