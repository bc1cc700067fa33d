#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>

#include "colour/Colouring.h"
#include "colour/CountShares.h"
#include "colour/Outcomes.h"

namespace quarvel {

// ColouringKind::Gradient on one count-plane code (not kOutcomeUnpainted),
// by the formula of colour/Colouring.h. The shares come with a histogram
// transfer (made from the whole picture), else are none.
class GradientRule {
  public:
    GradientRule(const Colouring& colouring, std::int32_t limit, const CountShares* shares)
        : colouring_(&colouring), shares_(shares), limit_(limit < 1 ? 1 : limit) {
        if (colouring.transfer == Transfer::Histogram && shares == nullptr) {
            throw std::invalid_argument("the histogram transfer needs the whole picture");
        }
    }

    // The place along the gradient of a code's count, v * density +
    // offset; none inside (the disc, a point that never escaped).
    std::optional<double> PlaceOf(std::int32_t code, std::int32_t limit) const {
        if (code < 0) {
            if (code != kOutcomeDisc && code != kOutcomeNeverEscaped) {
                throw std::invalid_argument("an outcome code the gradient does not know");
            }
            return std::nullopt;
        }
        if (code > limit && limit >= 1) {
            throw std::invalid_argument("a count beyond the limit it was computed to");
        }
        return ValueOf(code) * colouring_->density + colouring_->offset;
    }

    // The value v from 0 to 1 of a count n >= 0 by the transfer.
    double ValueOf(std::int32_t n) const {
        const double big = static_cast<double>(limit_);
        switch (colouring_->transfer) {
            case Transfer::Linear:
                return n / big;
            case Transfer::Log:
                return std::log1p(static_cast<double>(n)) / std::log1p(big);
            case Transfer::SquareRoot:
                return std::sqrt(n / big);
            case Transfer::Histogram:
                return shares_->Below(n);
        }
        return 0;
    }

    Colour operator()(std::int32_t code, std::int32_t limit, Colour /*foreColor*/) const {
        const std::optional<double> place = PlaceOf(code, limit);
        return place ? GradientColourAt(colouring_->gradient, *place, colouring_->blend)
                     : colouring_->interior;
    }

    // The same at 16 bits per channel.
    WideColour Wide(std::int32_t code, std::int32_t limit) const {
        const std::optional<double> place = PlaceOf(code, limit);
        return place ? GradientWideColourAt(colouring_->gradient, *place, colouring_->blend)
                     : WideOf(colouring_->interior);
    }

  private:
    const Colouring* colouring_;
    const CountShares* shares_;
    std::int32_t limit_;
};

}  // namespace quarvel
