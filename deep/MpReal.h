#pragma once

#include <mpfr.h>

#include <string>
#include <string_view>

#include "deep/FloatExp.h"
#include "runtime/core/DecimalText.h"

namespace quarvel::deep {

// One multiple-precision real, owned: a thin RAII shell over mpfr_t. The
// arithmetic itself is written with the mpfr_* calls on get().
class MpReal {
  public:
    explicit MpReal(mpfr_prec_t bits) { mpfr_init2(value_, bits); mpfr_set_zero(value_, 1); }
    MpReal(const MpReal& other) {
        mpfr_init2(value_, mpfr_get_prec(other.value_));
        mpfr_set(value_, other.value_, MPFR_RNDN);
    }
    MpReal& operator=(const MpReal& other) {
        if (this != &other) {
            mpfr_set_prec(value_, mpfr_get_prec(other.value_));
            mpfr_set(value_, other.value_, MPFR_RNDN);
        }
        return *this;
    }
    ~MpReal() { mpfr_clear(value_); }

    mpfr_ptr get() { return value_; }
    mpfr_srcptr get() const { return value_; }
    mpfr_prec_t Bits() const { return mpfr_get_prec(value_); }

    // The same value at another precision (rounded to nearest).
    MpReal At(mpfr_prec_t bits) const {
        MpReal copy(bits);
        mpfr_set(copy.value_, value_, MPFR_RNDN);
        return copy;
    }

  private:
    mpfr_t value_;
};

// Whether text is a decimal number (the syntax is the core's, which the
// scene's written forms read too).
using quarvel::IsDecimalText;

// The decimal number of text rounded to nearest at `bits`, independent of
// the process locale. Text must satisfy IsDecimalText.
MpReal DecimalToMp(std::string_view text, mpfr_prec_t bits);

// The value with `digits` significant decimal digits, in the syntax that
// IsDecimalText accepts (locale-independent).
std::string MpToDecimal(const MpReal& value, int digits);

// re + i im with one exponent, each part rounded to nearest to a double
// mantissa.
ExpComplex ToExpComplex(mpfr_srcptr re, mpfr_srcptr im);

}  // namespace quarvel::deep
