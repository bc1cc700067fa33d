#pragma once

#include <cstdint>

namespace quarvel {

// A 24-bit RGB value: red + 256 * green + 65536 * blue.
using Colour = std::uint32_t;

constexpr Colour RGB(int red, int green, int blue) {
    return static_cast<Colour>(red) + 256u * static_cast<Colour>(green) +
           65536u * static_cast<Colour>(blue);
}

constexpr int RedOf(Colour c) {
    return static_cast<int>(c & 0xffu);
}
constexpr int GreenOf(Colour c) {
    return static_cast<int>((c >> 8) & 0xffu);
}
constexpr int BlueOf(Colour c) {
    return static_cast<int>((c >> 16) & 0xffu);
}

}  // namespace quarvel
