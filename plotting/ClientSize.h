#pragma once

#include <optional>
#include <string_view>

#include "runtime/core/DecimalText.h"

namespace quarvel {

// The size of a client area in pixels.
struct ClientSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const ClientSize&, const ClientSize&) = default;
};

// The largest side of a client area, a render and a bookmark's size: an
// image of 16384 x 16384 pixels already takes 1 GiB.
inline constexpr int kLargestSide = 16384;

namespace client_size_detail {

// A side: decimal digits only, 1 to kLargestSide.
constexpr std::optional<int> SideFromText(std::string_view text) {
    const auto side = text.size() > 5 ? std::nullopt : WholeFromText(text, kLargestSide);
    return side ? std::optional<int>(static_cast<int>(*side)) : std::nullopt;
}

}  // namespace client_size_detail

// "WxH" (an "x" or "X" between), each side decimal digits only, 1 to
// kLargestSide: the one rule of `--size` and of a bookmark's "Size".
constexpr std::optional<ClientSize> ClientSizeFromText(std::string_view text) {
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) {
        return std::nullopt;
    }
    const auto width = client_size_detail::SideFromText(text.substr(0, x));
    const auto height = client_size_detail::SideFromText(text.substr(x + 1));
    if (!width || !height) {
        return std::nullopt;
    }
    return ClientSize{*width, *height};
}

}  // namespace quarvel
