#include "colour/WideColours.h"

#include <memory>
#include <stdexcept>

#include "colour/CountShares.h"
#include "colour/GradientColourings.h"
#include "colour/RowStrips.h"

namespace quarvel {

void ColourWide(const Outcomes& outcomes, const Colouring& colouring, Colour foreColor,
                Colour background, std::span<std::uint16_t> samples, int threads) {
    if (!ColoursLimit(colouring, outcomes.Limit())) {
        throw std::invalid_argument("a limit this colouring cannot colour by");
    }
    if (const std::string problem = ColouringProblem(colouring); !problem.empty()) {
        throw std::invalid_argument(problem);
    }
    if (samples.size() != 3 * outcomes.Pixels()) {
        throw std::invalid_argument("samples that do not hold the picture");
    }
    std::unique_ptr<const CountShares> shares;
    if (NeedsWholePicture(colouring)) {
        shares = std::make_unique<CountShares>(outcomes.Counts());
    }
    const std::int32_t limit = outcomes.Limit();
    const std::size_t width = static_cast<std::size_t>(outcomes.Width());
    const WideColour back = WideOf(background);
    const auto counts = outcomes.Counts();
    ForRowStrips(0, outcomes.Height(), StripRowsFor(outcomes.Width()), threads,
                 [&](int from, int to) {
                     std::optional<GradientRule> gradient;
                     if (colouring.kind == ColouringKind::Gradient) {
                         gradient.emplace(colouring, limit, shares.get());
                     }
                     for (std::size_t at = static_cast<std::size_t>(from) * width;
                          at < static_cast<std::size_t>(to) * width; ++at) {
                         const std::int32_t code = counts[at];
                         const WideColour c =
                             code == kOutcomeUnpainted ? back
                             : gradient ? gradient->Wide(code, limit)
                                        : WideOf(ColourOf(colouring, code, limit, foreColor));
                         samples[3 * at] = c.red;
                         samples[3 * at + 1] = c.green;
                         samples[3 * at + 2] = c.blue;
                     }
                 });
}

}  // namespace quarvel
