/*
 * Colours a rectangle of a picture's outcomes, either into a PixelTarget or straight into a span
 * of 32-bit pixels. The constructor checks the colouring and, for kinds that need it, works out
 * the shares of the whole picture's counts; the colouring methods are const and only read these.
 * Run checks the part and deals its rows out in strips to threads, while RunHere does the whole
 * part on the calling thread, and both end in Rows. Rows gets the kind's rule from WithRule and
 * puts a RecentColours of its own in front of it. Pixels marked kOutcomeUnpainted keep what the
 * target held.
 */
#include "colour/ColourPass.h"

#include <array>
#include <stdexcept>
#include <utility>
#include <vector>

#include "colour/GradientColourings.h"
#include "colour/RedColourings.h"
#include "colour/RowStrips.h"

namespace quarvel {

namespace {

// Sets the top byte to ff and puts red above green above blue: red 255, green 128, blue 0 gives
// 0xffff8000.
constexpr std::uint32_t Xrgb32Of(Colour c) {
    return 0xff000000u | (static_cast<std::uint32_t>(RedOf(c)) << 16) |
           (static_cast<std::uint32_t>(GreenOf(c)) << 8) | static_cast<std::uint32_t>(BlueOf(c));
}

// The kind's rule as a function object, so that a strip's loop is made
// once per kind with the rule inlined.
template <class Visit>
void WithRule(const Colouring& colouring, std::int32_t limit, const CountShares* shares,
              Visit&& visit) {
    // Each lambda has a type of its own, so `visit` is compiled separately for each; plain
    // function pointers would share one type and hide the call from the inliner.
    switch (colouring.kind) {
        case ColouringKind::EscapeRed:
            visit([](std::int32_t code, std::int32_t limit, Colour fore) {
                return EscapeRedColour(code, limit, fore);
            });
            return;
        case ColouringKind::DeepRed:
            visit([](std::int32_t code, std::int32_t limit, Colour fore) {
                return DeepRedColour(code, limit, fore);
            });
            return;
        case ColouringKind::Gradient:
            // The rule is built once per WithRule call, so once per strip. `shares` is null unless
            // the colouring needs the whole picture.
            visit(GradientRule(colouring, limit, shares));
            return;
    }
    throw std::invalid_argument("an unknown colouring");
}

// The colours of the codes met last, by their low bits. Neighbouring
// pixels mostly share their count or lie close to it, and a rule gives
// the same colour for the same code throughout a pass, so most pixels find
// their colour here instead of working it out again.
template <class Rule>
class RecentColours {
  public:
    // If the codes began as zeros, code 0 would match slot 0 at once and get the empty colour
    // there instead of the rule's.
    RecentColours(Rule rule, std::int32_t limit, Colour foreColor)
        : rule_(rule), limit_(limit), foreColor_(foreColor) {
        // A code never looked up: the pass leaves those pixels alone.
        codes_.fill(kOutcomeUnpainted);
    }
    Colour operator()(std::int32_t code) {
        // Codes 6 and 1030 both fall in slot 6 (1030 & 1023), and the later one replaces the
        // earlier. The cast gives negative codes a slot too: -1 goes to 1023. Comparing the full
        // code keeps codes that share a slot from taking each other's colour.
        const std::size_t slot = static_cast<std::uint32_t>(code) & (kSlots - 1);
        if (codes_[slot] != code) {
            colours_[slot] = rule_(code, limit_, foreColor_);
            codes_[slot] = code;
        }
        return colours_[slot];
    }

  private:
    // Must stay a power of two, as the slot is found with a mask.
    static constexpr std::size_t kSlots = 1024;
    Rule rule_;
    std::int32_t limit_;
    Colour foreColor_;
    std::array<std::int32_t, kSlots> codes_;
    std::array<Colour, kSlots> colours_{};
};

}  // namespace

ColourPass::ColourPass(const Outcomes& outcomes, Colouring colouring, Colour foreColor)
    : outcomes_(outcomes), colouring_(std::move(colouring)), foreColor_(foreColor) {
    // The checks read the member, since the parameter has been moved from by now.
    if (!ColoursLimit(colouring_, outcomes.Limit())) {
        throw std::invalid_argument("a limit this colouring cannot colour by");
    }
    if (const std::string problem = ColouringProblem(colouring_); !problem.empty()) {
        throw std::invalid_argument(problem);
    }
    if (NeedsWholePicture(colouring_)) {
        // Taken over all counts and not over a part, so a part coloured by itself gets the same
        // colours as in a run over the whole picture.
        shares_ = std::make_unique<CountShares>(outcomes.Counts());
    }
}

// Deleting through the unique_ptr needs CountShares to be a complete type, which it is here.
ColourPass::~ColourPass() = default;

void ColourPass::CheckPart(PixelRect part) const {
    // Subtracting from the outcomes' size avoids the overflow that x + width could meet. With 100
    // columns, x 90 and width 20 fail, as 20 > 10. Empty parts pass if their corner is within or
    // on the edge.
    if (part.x < 0 || part.y < 0 || part.width < 0 || part.height < 0 ||
        part.width > outcomes_.Width() - part.x || part.height > outcomes_.Height() - part.y) {
        throw std::invalid_argument("a part outside the outcomes");
    }
}

void ColourPass::CheckSpan(PixelRect part, const PixelSpan& target) const {
    // An empty part touches no pixel, and with y and height both 0 the sum below would turn -1
    // into a huge size.
    if (part.width == 0 || part.height == 0) {
        return;
    }
    // The target is addressed by picture coordinates, not from the part's corner. For stride 100
    // and a part at (10, 5) of 20 x 3, the span needs 7 * 100 + 30 = 730 pixels; the last row need
    // not be complete.
    const std::size_t last = static_cast<std::size_t>(part.y + part.height - 1) *
                                 static_cast<std::size_t>(target.stride) +
                             static_cast<std::size_t>(part.x + part.width);
    if (target.stride < outcomes_.Width() || last > target.pixels.size()) {
        throw std::invalid_argument("pixels that do not hold the part");
    }
}

std::optional<Colour> ColourPass::ColourAt(int column, int row) const {
    CheckPart({column, row, 1, 1});
    const std::int32_t code = outcomes_.CountAt(column, row);
    if (code == kOutcomeUnpainted) {
        return std::nullopt;
    }
    // The rule's type exists only inside the visitor, so the colour comes out through this
    // variable. The rule is made anew for each call, with no RecentColours.
    std::optional<Colour> colour;
    WithRule(colouring_, outcomes_.Limit(), shares_.get(), [&](auto rule) {
        colour = rule(code, outcomes_.Limit(), foreColor_);
    });
    return colour;
}

// Goes down the strip column by column, since the target takes columns. With several threads,
// strips call the same target at the same time, each for its own rows.
void ColourPass::Rows(PixelRect part, int from, int to, PixelTarget& target) const {
    const std::int32_t limit = outcomes_.Limit();
    const Colour fore = foreColor_;
    const std::span<const std::int32_t> counts = outcomes_.Counts();
    const std::size_t width = static_cast<std::size_t>(outcomes_.Width());
    std::vector<int> rows;
    std::vector<Colour> colours;
    // Room for a full column of the strip; clear() keeps it, so the loop does not allocate again.
    rows.reserve(static_cast<std::size_t>(to - from));
    colours.reserve(rows.capacity());
    WithRule(colouring_, limit, shares_.get(), [&](auto rule) {
        RecentColours colourOf(rule, limit, fore);
        for (int i = part.x; i < part.x + part.width; ++i) {
            rows.clear();
            colours.clear();
            for (int j = from; j < to; ++j) {
                const std::int32_t code = counts[static_cast<std::size_t>(j) * width +
                                                 static_cast<std::size_t>(i)];
                if (code != kOutcomeUnpainted) {
                    // The two lists stay in step and skip unpainted rows: for rows 8 to 11 with 9
                    // unpainted, `rows` is 8, 10, 11.
                    rows.push_back(j);
                    colours.push_back(colourOf(code));
                }
            }
            if (!rows.empty()) {
                target.WriteColumn(i, rows, colours);
            }
        }
    });
    // Once per strip, after its last column. The bounds are inclusive, unlike from and to, so
    // callers must keep empty parts out.
    target.Publish(part.x, part.x + part.width - 1, from, to - 1);
}

void ColourPass::Rows(PixelRect part, int from, int to, const PixelSpan& target) const {
    const std::int32_t limit = outcomes_.Limit();
    const Colour fore = foreColor_;
    const std::span<const std::int32_t> counts = outcomes_.Counts();
    const std::size_t width = static_cast<std::size_t>(outcomes_.Width());
    WithRule(colouring_, limit, shares_.get(), [&](auto rule) {
        RecentColours colourOf(rule, limit, fore);
        for (int j = from; j < to; ++j) {
            const std::int32_t* in = counts.data() + static_cast<std::size_t>(j) * width;
            // Pixel 0 of the span is the outcomes' top left corner, so `i` and `j` index both
            // sides alike.
            std::uint32_t* out = target.pixels.data() +
                                 static_cast<std::size_t>(j) * static_cast<std::size_t>(target.stride);
            for (int i = part.x; i < part.x + part.width; ++i) {
                const std::int32_t code = in[i];
                if (code == kOutcomeUnpainted) {
                    continue;
                }
                const Colour colour = colourOf(code);
                out[i] = target.order == PixelOrder::Colour ? colour : Xrgb32Of(colour);
            }
        }
    });
}

void ColourPass::Run(PixelRect part, PixelTarget& target, int threads) const {
    CheckPart(part);
    if (part.width == 0) {
        return;
    }
    ForRowStrips(part.y, part.y + part.height, StripRowsFor(part.width), threads,
                 [&](int from, int to) { Rows(part, from, to, target); });
}

void ColourPass::RunHere(PixelRect part, PixelTarget& target) const {
    CheckPart(part);
    // Rows would publish a rectangle that ends before it starts if either side were 0.
    if (part.width == 0 || part.height == 0) {
        return;
    }
    Rows(part, part.y, part.y + part.height, target);
}

void ColourPass::Run(PixelRect part, PixelSpan target, int threads) const {
    CheckPart(part);
    // Comes after CheckPart, because its sums rely on coordinates that are not negative. Both run
    // before any strip starts, so a bad call writes nothing.
    CheckSpan(part, target);
    if (part.width == 0) {
        return;
    }
    ForRowStrips(part.y, part.y + part.height, StripRowsFor(part.width), threads,
                 [&](int from, int to) { Rows(part, from, to, target); });
}

void ColourPass::RunHere(PixelRect part, PixelSpan target) const {
    CheckPart(part);
    CheckSpan(part, target);
    Rows(part, part.y, part.y + part.height, target);
}

}  // namespace quarvel
