#include "render/Keyframes.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace quarvel {

namespace {

// A group may span one halving and this much more of one: the frames'
// texts keep 20 digits, so a frame meant to lie on a halving may miss it
// by 1e-19 of itself.
constexpr double kHalvingSlack = 1e-9;

}  // namespace

double Log2OfDecimal(const std::string& text) {
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        ++at;
    }
    // The value is mantissa * 10^scale: the first 18 significant digits
    // (enough for a double) and the place of the last of them.
    double mantissa = 0;
    int kept = 0;
    std::int64_t scale = 0;
    bool point = false;
    for (; at < text.size() && text[at] != 'e' && text[at] != 'E'; ++at) {
        const char c = text[at];
        if (c == '.') {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') {
            throw std::invalid_argument("not a decimal number: " + text.substr(0, 40));
        }
        if (kept < 18 && (kept > 0 || c != '0')) {
            mantissa = mantissa * 10 + (c - '0');
            ++kept;
            if (point) {
                --scale;
            }
        } else if (!point && kept > 0) {
            ++scale;  // a digit dropped before the point
        } else if (point && kept == 0) {
            --scale;  // a leading zero after the point
        }
    }
    if (at < text.size()) {
        ++at;
        const bool negative = at < text.size() && text[at] == '-';
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            ++at;
        }
        std::int64_t exponent = 0;
        for (; at < text.size(); ++at) {
            if (text[at] < '0' || text[at] > '9') {
                throw std::invalid_argument("not a decimal number: " + text.substr(0, 40));
            }
            // Far beyond any extent a scene takes: saturated, not wrapped.
            exponent = std::min<std::int64_t>(exponent * 10 + (text[at] - '0'), 1'000'000'000'000);
        }
        scale += negative ? -exponent : exponent;
    }
    if (!(mantissa > 0)) {
        throw std::invalid_argument("not a positive number: " + text.substr(0, 40));
    }
    return std::log2(mantissa) + static_cast<double>(scale) * std::log2(10.0);
}

double ExtentRatio(const std::string& frame, const std::string& anchor) {
    return std::exp2(Log2OfDecimal(frame) - Log2OfDecimal(anchor));
}

std::string TwiceDecimal(const std::string& text) {
    const std::size_t digitsEnd = text.find_first_of("eE");
    const std::size_t start = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    std::string doubled = text;
    int carry = 0;
    for (std::size_t at = digitsEnd == std::string::npos ? text.size() : digitsEnd; at > start;) {
        --at;
        if (doubled[at] == '.') {
            continue;
        }
        const int digit = (doubled[at] - '0') * 2 + carry;
        doubled[at] = static_cast<char>('0' + digit % 10);
        carry = digit / 10;
    }
    if (carry != 0) {
        // Before the first digit: ".5" becomes "1.0".
        doubled.insert(start, "1");
    }
    return doubled;
}

std::vector<KeyframeGroup> KeyframeGroups(const std::vector<std::string>& extents) {
    const int frames = static_cast<int>(extents.size());
    std::vector<KeyframeGroup> groups;
    if (frames == 0) {
        return groups;
    }
    std::vector<double> log2s;
    log2s.reserve(extents.size());
    for (const std::string& e : extents) {
        log2s.push_back(Log2OfDecimal(e));
    }
    // Shrinking extent: frame order for a zoom in, the reverse for one out.
    const bool in = log2s.back() <= log2s.front();
    const auto frame = [&](int n) { return in ? n : frames - 1 - n; };
    const auto log2Of = [&](int n) { return log2s[static_cast<std::size_t>(frame(n))]; };

    groups.push_back({{frame(0)}, frame(0), {}});
    int last = 0;  // the last anchor, in shrinking order
    for (int start = 1; start < frames;) {
        int end = start;
        while (end + 1 < frames && log2Of(last) - log2Of(end + 1) <= 1 + kHalvingSlack) {
            ++end;
        }
        KeyframeGroup group;
        for (int n = start; n <= end; ++n) {
            group.frames.push_back(frame(n));
        }
        group.anchor = frame(end);
        if (static_cast<int>(group.frames.size()) > kFramesAKeyframeCosts) {
            group.keyframeExtent = TwiceDecimal(extents[static_cast<std::size_t>(group.anchor)]);
            groups.push_back(std::move(group));
        } else {
            // Each frame a group of its own, rendered as it is.
            for (const int k : group.frames) {
                groups.push_back({{k}, k, {}});
            }
        }
        last = end;
        start = end + 1;
    }
    return groups;
}

}  // namespace quarvel
