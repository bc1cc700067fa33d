#include "deep/ReferenceOrbit.h"

#include <algorithm>
#include <cmath>

namespace quarvel::deep {

namespace {

// Below this a part is kept with its own exponent as well.
constexpr double kSmallestPlain = 0x1p-960;

}  // namespace

ReferenceOrbit::ReferenceOrbit(const MpReal& re, const MpReal& im)
    : re_(re), im_(im.At(re.Bits())), zr_(re.Bits()), zi_(re.Bits()) {
    values_ = {0.0, 0.0};
}

bool ReferenceOrbit::ExtendTo(std::int64_t last, ExpReal returnScale,
                              const std::atomic<bool>* stop) {
    if (returned_ && returnScale < returnScale_) {
        // Not near enough to 0 for this view: go on past it.
        returned_ = false;
    }
    if (escaped_ || returned_ || Last() >= last) {
        return true;
    }
    const mpfr_prec_t bits = Bits();
    MpReal sum(bits), difference(bits), product(bits);
    for (std::int64_t m = Last(); m < last; ++m) {
        if ((m & 1023) == 0 && stop != nullptr && stop->load(std::memory_order_relaxed)) {
            return false;
        }
        // Z^2 + C as (zr + zi)(zr - zi) + cr and 2 zr zi + ci: two products.
        mpfr_add(sum.get(), zr_.get(), zi_.get(), MPFR_RNDN);
        mpfr_sub(difference.get(), zr_.get(), zi_.get(), MPFR_RNDN);
        mpfr_mul(product.get(), zr_.get(), zi_.get(), MPFR_RNDN);
        mpfr_mul(zr_.get(), sum.get(), difference.get(), MPFR_RNDN);
        mpfr_add(zr_.get(), zr_.get(), re_.get(), MPFR_RNDN);
        mpfr_mul_2ui(zi_.get(), product.get(), 1, MPFR_RNDN);
        mpfr_add(zi_.get(), zi_.get(), im_.get(), MPFR_RNDN);
        const double r = mpfr_get_d(zr_.get(), MPFR_RNDN);
        const double i = mpfr_get_d(zi_.get(), MPFR_RNDN);
        values_.push_back(r);
        values_.push_back(i);
        if (std::fabs(r) < kSmallestPlain && std::fabs(i) < kSmallestPlain) {
            tiny_.push_back({m + 1, ToExpComplex(zr_.get(), zi_.get())});
        }
        // dZ/dC <- 2 Z dZ/dC + 1, from the Z before this step.
        ExpComplex twoZ = At(m);
        twoZ.e += 1;
        dz_ = twoZ * dz_ + ExpComplex::From(1, 0);
        if (std::fabs(r) < 0x1p-20 && std::fabs(i) < 0x1p-20 && !returnScale.IsZero() &&
            At(m + 1).Abs() < dz_.Abs() * returnScale) {
            returned_ = true;
            returnScale_ = returnScale;
            break;
        }
        if (r * r + i * i > 4) {
            escaped_ = true;
            break;
        }
    }
    values_.shrink_to_fit();
    return true;
}

ExpComplex ReferenceOrbit::At(std::int64_t m) const {
    const double r = values_[static_cast<std::size_t>(2 * m)];
    const double i = values_[static_cast<std::size_t>(2 * m + 1)];
    if (std::fabs(r) < kSmallestPlain && std::fabs(i) < kSmallestPlain && m > 0) {
        const auto it = std::lower_bound(tiny_.begin(), tiny_.end(), m,
                                         [](const Tiny& t, std::int64_t k) { return t.m < k; });
        if (it != tiny_.end() && it->m == m) {
            return it->z;
        }
    }
    return ExpComplex::From(r, i);
}

std::size_t ReferenceOrbit::Bytes() const {
    return values_.capacity() * sizeof(double) + tiny_.capacity() * sizeof(Tiny) +
           3 * static_cast<std::size_t>(Bits() / 8);
}

}  // namespace quarvel::deep
