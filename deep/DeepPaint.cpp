#include "deep/DeepPaint.h"

#include <algorithm>
#include <stdexcept>

#include "colour/ColourPass.h"
#include "colour/Outcomes.h"
#include "colour/Palettes.h"

namespace quarvel::deep {

namespace {

Outcomes CopyOf(std::span<const std::int32_t> counts, int width, int height,
                std::int32_t limit) {
    Outcomes outcomes(width, height, limit);
    std::copy(counts.begin(), counts.end(), outcomes.Counts().begin());
    return outcomes;
}

}  // namespace

Colouring DeepColouring() {
    Colouring colouring(ColouringKind::Gradient);
    colouring.gradient = *BuiltInGradient("ocean");
    colouring.transfer = Transfer::Histogram;
    colouring.density = 3;
    return colouring;
}

Colour DeepColour(std::int32_t count, std::int32_t limit, Colour foreColor) {
    return ColourOf(DeepRedColouring(), count, limit, foreColor);
}

void PaintCounts(std::span<const std::int32_t> counts, std::int32_t limit, Colour foreColor,
                 std::span<Colour> colours) {
    if (colours.size() != counts.size()) {
        throw std::invalid_argument("the colours and the counts differ in size");
    }
    if (counts.empty()) {
        return;
    }
    // One row of them all: the counts carry no width.
    const int width = static_cast<int>(counts.size());
    if (static_cast<std::size_t>(width) != counts.size()) {
        throw std::invalid_argument("more counts than one row holds");
    }
    const Outcomes outcomes = CopyOf(counts, width, 1, limit);
    const ColourPass pass(outcomes, DeepRedColouring(), foreColor);
    pass.Run(pass.Whole(), PixelSpan{colours, width, PixelOrder::Colour});
}

void PaintCounts(std::span<const std::int32_t> counts, int width, int height,
                 std::int32_t limit, Colour foreColor, PixelTarget& target) {
    if (width < 0 || height < 0 ||
        counts.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        throw std::invalid_argument("the counts are not width x height");
    }
    if (width < 1 || height < 1) {
        return;
    }
    const Outcomes outcomes = CopyOf(counts, width, height, limit);
    const ColourPass pass(outcomes, DeepRedColouring(), foreColor);
    pass.RunHere(pass.Whole(), target);
}

}  // namespace quarvel::deep
