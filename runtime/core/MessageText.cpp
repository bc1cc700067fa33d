#include "runtime/core/MessageText.h"

#include <cstdint>
#include <vector>

namespace quarvel {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// One UTF-8 sequence at the start of `text`: its code point and length, or
// length 0 where the bytes are no valid sequence (overlong forms,
// surrogates and values beyond U+10FFFF included).
struct Decoded {
    char32_t code = 0;
    std::size_t length = 0;
};

Decoded DecodeOne(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return {lead, 1};
    }
    std::size_t length = 0;
    char32_t code = 0;
    char32_t least = 0;
    if ((lead & 0xe0) == 0xc0) {
        length = 2;
        code = lead & 0x1f;
        least = 0x80;
    } else if ((lead & 0xf0) == 0xe0) {
        length = 3;
        code = lead & 0x0f;
        least = 0x800;
    } else if ((lead & 0xf8) == 0xf0) {
        length = 4;
        code = lead & 0x07;
        least = 0x10000;
    } else {
        return {};
    }
    if (text.size() < length) {
        return {};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xc0) != 0x80) {
            return {};
        }
        code = (code << 6) | (byte(i) & 0x3f);
    }
    if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
        return {};
    }
    return {code, length};
}

// Characters that do not show as themselves: they break the line, turn
// the text around or are invisible.
bool HiddenFormat(char32_t c) {
    return (c >= 0x80 && c <= 0x9f) || c == 0xad || c == 0x061c || (c >= 0x200b && c <= 0x200f) ||
           (c >= 0x2028 && c <= 0x202e) || (c >= 0x2060 && c <= 0x2069) || c == 0xfeff;
}

void AppendByteEscape(std::string& out, unsigned char byte) {
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xf];
}

void AppendCodeEscape(std::string& out, char32_t code) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += kHex[(code >> shift) & 0xf];
    }
}

}  // namespace

std::string VisibleText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const Decoded d = DecodeOne(text);
        if (d.length == 0) {
            AppendByteEscape(out, static_cast<unsigned char>(text[0]));
            text.remove_prefix(1);
            continue;
        }
        const char32_t c = d.code;
        if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7f) {
            AppendByteEscape(out, static_cast<unsigned char>(c));
        } else if (HiddenFormat(c)) {
            AppendCodeEscape(out, c);
        } else {
            out.append(text.substr(0, d.length));
        }
        text.remove_prefix(d.length);
    }
    return out;
}

std::string ShortenMiddle(std::string_view text, std::size_t length) {
    // Where each character starts; an invalid byte counts as one.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size();) {
        starts.push_back(i);
        const std::size_t n = DecodeOne(text.substr(i)).length;
        i += n == 0 ? 1 : n;
    }
    if (starts.size() <= length) {
        return std::string(text);
    }
    if (length == 0) {
        return {};
    }
    // One character goes to the ellipsis; the beginning keeps the larger half.
    const std::size_t kept = length - 1;
    const std::size_t head = kept - kept / 2;
    const std::size_t tail = kept / 2;
    std::string out(text.substr(0, starts[head]));
    out += "\u2026";
    if (tail > 0) {
        out.append(text.substr(starts[starts.size() - tail]));
    }
    return out;
}

}  // namespace quarvel
