#include "deep/ReferenceOrbit.h"

#include <algorithm>
#include <cmath>

#include "deep/EscapeTest.h"

namespace quarvel::deep {

namespace {

// Below this a part is kept with its own exponent as well.
constexpr double kSmallestPlain = 0x1p-960;

// |Z|^2 in doubles within this of 4: its excess is kept exactly. Far above
// the doubles' own error of that sum (a few of 2^-50).
constexpr double kKeptExcess = 0x1p-20;
// The doubles' error of |Z~|^2 - 4 elsewhere: Z~'s rounding (2^-53 of
// each part, 2^-50 of |Z|^2 <= 8) and three roundings of at most 8.
constexpr double kPlainExcessError = 0x1p-47;

// |zr + i zi|^2 - 4 from MPFR: the squares and their sum exact at twice
// the precision, the difference from 4 rounded once.
ExpReal ExactExcess(mpfr_srcptr zr, mpfr_srcptr zi) {
    const mpfr_prec_t bits = 2 * std::max(mpfr_get_prec(zr), mpfr_get_prec(zi)) + 8;
    MpReal a(bits), b(bits);
    mpfr_sqr(a.get(), zr, MPFR_RNDN);
    mpfr_sqr(b.get(), zi, MPFR_RNDN);
    mpfr_add(a.get(), a.get(), b.get(), MPFR_RNDN);
    mpfr_sub_ui(a.get(), a.get(), 4, MPFR_RNDN);
    if (mpfr_zero_p(a.get())) {
        return {};
    }
    long e = 0;
    const double m = mpfr_get_d_2exp(&e, a.get(), MPFR_RNDN);
    return ExpReal::Normal(m, e);
}

}  // namespace

void OrbitStep(MpReal& zr, MpReal& zi, const MpReal& cr, const MpReal& ci, MpReal& sum,
               MpReal& difference, MpReal& product) {
    // Z^2 + C as (zr + zi)(zr - zi) + cr and 2 zr zi + ci: two products.
    mpfr_add(sum.get(), zr.get(), zi.get(), MPFR_RNDN);
    mpfr_sub(difference.get(), zr.get(), zi.get(), MPFR_RNDN);
    mpfr_mul(product.get(), zr.get(), zi.get(), MPFR_RNDN);
    mpfr_mul(zr.get(), sum.get(), difference.get(), MPFR_RNDN);
    mpfr_add(zr.get(), zr.get(), cr.get(), MPFR_RNDN);
    mpfr_mul_2ui(zi.get(), product.get(), 1, MPFR_RNDN);
    mpfr_add(zi.get(), zi.get(), ci.get(), MPFR_RNDN);
}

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
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
            return false;
        }
        OrbitStep(zr_, zi_, re_, im_, sum, difference, product);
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
        const double r2 = r * r + i * i;
        if (std::fabs(r2 - kEscapeNorm) < kKeptExcess) {
            const ExpReal excess = ExactExcess(zr_.get(), zi_.get());
            near_.push_back({m + 1, excess});
            if (excess.m > 0) {
                escaped_ = true;
                break;
            }
        } else if (r2 > kEscapeNorm) {
            escaped_ = true;
            break;
        }
    }
    values_.shrink_to_fit();
    nearPlace_.clear();
    if (near_.size() > 64 && near_.size() < (std::size_t{1} << 31)) {
        nearPlace_.assign(static_cast<std::size_t>(Last() + 1), 0);
        for (std::size_t k = 0; k < near_.size(); ++k) {
            nearPlace_[static_cast<std::size_t>(near_[k].m)] = static_cast<std::int32_t>(k + 1);
        }
    }
    nearPlace_.shrink_to_fit();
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

ReferenceOrbit::Excess ReferenceOrbit::ExcessAt(std::int64_t m) const {
    const Near* found = nullptr;
    if (!nearPlace_.empty()) {
        const std::int32_t place = nearPlace_[static_cast<std::size_t>(m)];
        found = place > 0 ? &near_[static_cast<std::size_t>(place - 1)] : nullptr;
    } else {
        const auto it = std::lower_bound(near_.begin(), near_.end(), m,
                                         [](const Near& n, std::int64_t k) { return n.m < k; });
        found = it != near_.end() && it->m == m ? &*it : nullptr;
    }
    if (found != nullptr) {
        return {found->excess,
                ExpReal::Normal(std::fabs(found->excess.m) * 0x1p-52, found->excess.e)};
    }
    const double r = values_[static_cast<std::size_t>(2 * m)];
    const double i = values_[static_cast<std::size_t>(2 * m + 1)];
    return {ExpReal::From(r * r + i * i - kEscapeNorm), ExpReal::From(kPlainExcessError)};
}

std::size_t ReferenceOrbit::Bytes() const {
    return values_.capacity() * sizeof(double) + tiny_.capacity() * sizeof(Tiny) +
           near_.capacity() * sizeof(Near) + nearPlace_.capacity() * sizeof(std::int32_t) +
           3 * static_cast<std::size_t>(Bits() / 8);
}

}  // namespace quarvel::deep
