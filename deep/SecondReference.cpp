#include "deep/SecondReference.h"

#include <algorithm>

namespace quarvel::deep {

SecondReference::SecondReference(const DeepView& view, double extendedBelow, bool useBla,
                                 std::int64_t longestOrbit)
    : view_(view), extendedBelow_(extendedBelow), useBla_(useBla), longestOrbit_(longestOrbit) {}

SecondReference::~SecondReference() = default;

std::int64_t SecondReference::Count(int i, int j, const std::atomic<bool>* stop) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!built_ && !Build(i, j, stop)) {
            return kStoppedPixel;
        }
    }
    // The offset from the second reference, exact as PixelOffset's are:
    // whole multiples of the spacing.
    const double u = static_cast<double>(i - i0_), v = static_cast<double>(j0_ - j);
    const ExpComplex dc =
        ExpComplex::Normal(u * view_.spacing.m, v * view_.spacing.m, view_.spacing.e);
    return PixelCount(plan_, dc, view_.scene.limit, stop);
}

bool SecondReference::Build(int i, int j, const std::atomic<bool>* stop) {
    // The pixel's point in MPFR: the centre plus its offset, exact at the
    // view's precision (a half-integer times the spacing's 53 bits).
    const mpfr_prec_t bits = view_.bits;
    MpReal re(bits), im(bits), t(bits);
    const double u = (static_cast<double>(i) + 0.5) - 0.5 * view_.scene.width;
    const double v = 0.5 * view_.scene.height - (static_cast<double>(j) + 0.5);
    mpfr_set_d(t.get(), view_.spacing.m, MPFR_RNDN);
    mpfr_mul_2si(t.get(), t.get(), static_cast<long>(view_.spacing.e), MPFR_RNDN);
    mpfr_mul_d(re.get(), t.get(), u, MPFR_RNDN);
    mpfr_add(re.get(), re.get(), view_.re.get(), MPFR_RNDN);
    mpfr_mul_d(im.get(), t.get(), v, MPFR_RNDN);
    mpfr_add(im.get(), im.get(), view_.im.get(), MPFR_RNDN);
    auto orbit = std::make_unique<ReferenceOrbit>(re, im);
    const std::int64_t last = std::max<std::int64_t>(
        1, std::min<std::int64_t>(static_cast<std::int64_t>(view_.scene.limit) - 1, longestOrbit_));
    if (!orbit->ExtendTo(last, view_.spacing * ExpReal::From(0x1p-31), stop)) {
        return false;
    }
    // Its pixels lie at most the view's diagonal away. One thread: this
    // runs on a pool thread already.
    const ExpReal offset = LargestOffset(view_) * ExpReal::From(2.0);
    // Its offsets' error: the first's (their points are the same sums).
    const ExpReal offsetError = OffsetError(view_, offset) * ExpReal::From(2.0);
    auto table = std::make_unique<BlaTable>(*orbit, offset, extendedBelow_ > 0, extendedBelow_, 1,
                                            stop, offsetError);
    if (table->Stopped()) {
        return false;
    }
    orbit_ = std::move(orbit);
    table_ = std::move(table);
    plan_.orbit = orbit_.get();
    plan_.table = table_.get();
    plan_.extendedBelow = extendedBelow_;
    plan_.useBla = useBla_;
    plan_.dcError = offsetError.ToDouble();
    plan_.trap = false;
    i0_ = i;
    j0_ = j;
    built_ = true;
    return true;
}

}  // namespace quarvel::deep
