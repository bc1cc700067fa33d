/*
 * Holds the built-in gradients and finds them by name. The list is built once, on the first call
 * of BuiltInGradients, and the lookups hand out copies from it. Its order is the one
 * NextBuiltInGradient steps through, and its first entry is what an unknown name leads to.
 */
#include "colour/Palettes.h"

#include <algorithm>

namespace quarvel {

namespace {

constexpr Colour Hex(std::uint32_t rrggbb) {
    // The literals below have red in the high byte while RGB() packs it in the low one, so they
    // are taken apart rather than cast.
    return RGB(static_cast<int>(rrggbb >> 16), static_cast<int>((rrggbb >> 8) & 0xff),
               static_cast<int>(rrggbb & 0xff));
}

Gradient Make(const char* name, std::initializer_list<std::pair<double, std::uint32_t>> keys) {
    Gradient gradient{name, {}};
    for (const auto& [position, rrggbb] : keys) {
        // Stops are added as listed, without sorting, so each list below has to give its positions
        // in rising order.
        gradient.stops.push_back({position, Hex(rrggbb)});
    }
    return gradient;
}

std::vector<Gradient> MakeAll() {
    // GradientToLine writes an unchanged built-in gradient as its name alone. Renaming one here
    // makes lines saved that way unreadable, and changing its colours changes what they show.
    return {
        Make("ocean", {{0.0, 0x02104a}, {0.2, 0x1a5fb4}, {0.45, 0x9ee6f5}, {0.6, 0xfdfbe6},
                       {0.75, 0xf0a830}, {0.9, 0x6a2208}}),
        Make("fire", {{0.0, 0x000000}, {0.25, 0x7a0a00}, {0.5, 0xe8500a}, {0.7, 0xffc830},
                      {0.85, 0xfffbe0}}),
        Make("ice", {{0.0, 0x061428}, {0.3, 0x2c6e9e}, {0.55, 0xbfe8f7}, {0.7, 0xffffff},
                     {0.85, 0x7fb2d8}}),
        Make("forest", {{0.0, 0x0b1a08}, {0.25, 0x2e6b1f}, {0.5, 0xa9c95a}, {0.65, 0xf2ecb8},
                        {0.8, 0x7a5a2a}}),
        Make("sunset", {{0.0, 0x1b0a3c}, {0.25, 0x7b1e6b}, {0.5, 0xe0485a}, {0.7, 0xfca94a},
                        {0.85, 0xfff1b0}}),
        Make("rainbow", {{0.0, 0xff0000}, {1.0 / 6, 0xffff00}, {2.0 / 6, 0x00ff00},
                         {3.0 / 6, 0x00ffff}, {4.0 / 6, 0x0000ff}, {5.0 / 6, 0xff00ff}}),
        Make("grey", {{0.0, 0x000000}, {0.5, 0xffffff}}),
        Make("copper", {{0.0, 0x140804}, {0.35, 0x8c4a24}, {0.6, 0xf0a878}, {0.75, 0xffe6cc},
                        {0.9, 0x5c2c14}}),
        Make("plum", {{0.0, 0x12041e}, {0.3, 0x5a1a7a}, {0.55, 0xc87ad8}, {0.7, 0xf8e4fa},
                      {0.85, 0x8a3a6a}}),
        Make("neon", {{0.0, 0x05001a}, {0.2, 0xff2bd6}, {0.4, 0x1a0040}, {0.6, 0x2bf5ff},
                      {0.8, 0x001a20}}),
        Make("desert", {{0.0, 0x2a1608}, {0.3, 0xb8682a}, {0.55, 0xf4d29a}, {0.7, 0xfff8ea},
                        {0.85, 0xc89a5a}}),
        Make("aurora", {{0.0, 0x020a14}, {0.25, 0x0f7a5a}, {0.45, 0x6cf0a8}, {0.6, 0xd8fff0},
                        {0.75, 0x7a4ad8}, {0.9, 0x1a0a40}}),
        Make("red", {{0.0, 0x7f0000}, {0.5, 0xff0000}, {0.75, 0xffd0d0}}),
    };
}

// The built-in gradient of that name, or the list's end.
std::vector<Gradient>::const_iterator Find(const std::vector<Gradient>& all,
                                           std::string_view name) {
    // The match is exact, case included: "Ocean" is not found.
    return std::find_if(all.begin(), all.end(),
                        [name](const Gradient& g) { return g.name == name; });
}

}  // namespace

const std::vector<Gradient>& BuiltInGradients() {
    // Initialised once even when several threads call first, and never changed after, so the
    // reference stays valid.
    static const std::vector<Gradient> gradients = MakeAll();
    return gradients;
}

std::optional<Gradient> BuiltInGradient(std::string_view name) {
    const std::vector<Gradient>& all = BuiltInGradients();
    const auto found = Find(all, name);
    if (found == all.end()) {
        return std::nullopt;
    }
    return *found;
}

Gradient NextBuiltInGradient(std::string_view name, int step) {
    const std::vector<Gradient>& all = BuiltInGradients();
    const auto found = Find(all, name);
    if (found == all.end()) {
        // The name of a gradient from a file, for instance, starts at the first one, whatever the
        // step.
        return all.front();
    }
    const auto size = static_cast<std::ptrdiff_t>(all.size());
    // step % size keeps the sign of step, so size is added before the last remainder to avoid a
    // negative index. With 13 gradients, -1 from "ocean" gives (0 - 1 + 13) % 13 = 12, "red", and
    // 1 from there gives 26 % 13 = 0, "ocean" again.
    const std::ptrdiff_t at = ((found - all.begin()) + step % size + size) % size;
    return all[static_cast<std::size_t>(at)];
}

}  // namespace quarvel
