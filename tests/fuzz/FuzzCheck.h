#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runtime/core/RuntimeError.h"

// What the fuzz targets share: how a broken property is reported.
namespace quarvel::fuzz {

// The input as printable text: escapes for bytes outside plain ASCII.
inline std::string Printable(std::string_view input) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (const char c : input) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\n') {
            out += "\\n";
        } else if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
            out += c;
        } else {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xf];
        }
    }
    return out;
}

// A broken property: says which and on what input, then aborts so that
// libFuzzer (or the replay driver) keeps the input.
[[noreturn]] inline void Fail(const std::string& what, std::string_view input) {
    std::fprintf(stderr, "property broken: %s\ninput: \"%s\"\n", what.c_str(),
                 Printable(input).c_str());
    std::abort();
}

// The run-time errors a user may see: 5, 6, 11 and 13.
inline bool IsDocumented(const RuntimeError& error) {
    switch (error.number()) {
        case RuntimeError::InvalidCall:
        case RuntimeError::Overflow:
        case RuntimeError::DivisionByZero:
        case RuntimeError::TypeMismatch:
            return true;
        default:
            return false;
    }
}

}  // namespace quarvel::fuzz

// The libFuzzer entry point each target defines.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
