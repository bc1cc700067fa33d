/*
 * Writes a colouring as words joined by commas and reads such words back, with one table serving
 * both directions for the transfers. Reading splits the whole text first, takes the kind from the
 * first word, then applies the other words in turn to a default colouring and stops at the first
 * bad one. Key colours are neither written nor read, so a gradient colouring comes back without
 * stops.
 */
#include "colour/ColouringText.h"

#include <array>
#include <utility>

#include "colour/GradientText.h"

namespace quarvel {

namespace {

// A transfer without a row here would be written as "linear", and its own word refused on reading.
constexpr std::array<std::pair<Transfer, std::string_view>, 4> kTransfers{{
    {Transfer::Linear, "linear"},
    {Transfer::Log, "log"},
    {Transfer::SquareRoot, "sqrt"},
    {Transfer::Histogram, "histogram"},
}};

std::string_view TransferWord(Transfer transfer) {
    for (const auto& [value, word] : kTransfers) {
        if (value == transfer) {
            return word;
        }
    }
    return "linear";
}

// The quoted word is cut to 40 characters, so a long input cannot swell the message.
ColouringReading Problem(std::string_view word, std::string_view what) {
    return {std::nullopt, "\"" + std::string(word.substr(0, 40)) + "\" " + std::string(what)};
}

}  // namespace

std::string ColouringToText(const Colouring& colouring) {
    switch (colouring.kind) {
        case ColouringKind::EscapeRed:
            return "red";
        case ColouringKind::DeepRed:
            return "deep-red";
        case ColouringKind::Gradient:
            break;
    }
    // Settings are written even at their defaults, so the text keeps its meaning should a default
    // change. The blend choice needs its brackets because + binds tighter than ?:.
    return "gradient," + std::string(TransferWord(colouring.transfer)) + "," +
           (colouring.blend == Blend::Banded ? "banded" : "smooth") +
           ",density=" + RoundTripNumber(colouring.density) +
           ",offset=" + RoundTripNumber(colouring.offset) +
           ",interior=" + ColourToHex(colouring.interior);
}

ColouringReading ColouringFromText(std::string_view text) {
    std::vector<std::string_view> words;
    while (true) {
        const std::size_t comma = text.find(',');
        // Without a further comma the length is npos, which takes the rest of the text. An empty
        // text therefore still yields one empty word, and words.front() below is valid. Spaces are
        // kept, so " log" does not match "log".
        words.push_back(text.substr(0, comma));
        if (comma == std::string_view::npos) {
            break;
        }
        text.remove_prefix(comma + 1);
    }
    Colouring colouring;
    if (words.front() == "red" || words.front() == "deep-red") {
        if (words.size() > 1) {
            return Problem(words[1], "follows a red rule, which takes no settings");
        }
        colouring.kind = words.front() == "red" ? ColouringKind::EscapeRed : ColouringKind::DeepRed;
        return {colouring, {}};
    }
    if (words.front() != "gradient") {
        return Problem(words.front(), "is not a colouring: red, deep-red or gradient");
    }
    colouring.kind = ColouringKind::Gradient;
    // The order of the words is free and a later one overrides an earlier one:
    // "gradient,linear,log" ends with the log transfer.
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string_view word = words[i];
        bool known = false;
        for (const auto& [value, name] : kTransfers) {
            if (word == name) {
                colouring.transfer = value;
                known = true;
            }
        }
        if (known) {
            continue;
        }
        if (word == "smooth" || word == "banded") {
            colouring.blend = word == "smooth" ? Blend::Smooth : Blend::Banded;
            continue;
        }
        const std::size_t equals = word.find('=');
        const std::string_view key = word.substr(0, equals);
        // Only the first equals sign splits the word. A bare "density" has itself as key and an
        // empty value, so it is handled as that setting and not as an unknown word.
        const std::string_view value =
            equals == std::string_view::npos ? std::string_view() : word.substr(equals + 1);
        if (key == "density") {
            // The ranges are those of ColouringProblem, which would report the still empty
            // gradient before it came to them. A value out of range may already be stored here,
            // but the colouring is dropped with the return.
            if (!NumberFromText(value, colouring.density) || !(colouring.density > 0) ||
                colouring.density > kMostDensity) {
                return Problem(word, "is not a density above 0 and at most 1000000");
            }
        } else if (key == "offset") {
            if (!NumberFromText(value, colouring.offset) || !(colouring.offset >= 0) ||
                !(colouring.offset < 1)) {
                return Problem(word, "is not an offset from 0 to below 1");
            }
        } else if (key == "interior") {
            if (!HexToColour(value, colouring.interior)) {
                return Problem(word, "is not an interior colour #RRGGBB");
            }
        } else {
            return Problem(word, "is not a setting of a gradient colouring (linear, log, sqrt, "
                                 "histogram, smooth, banded, density=, offset=, interior=)");
        }
    }
    return {colouring, {}};
}

}  // namespace quarvel
