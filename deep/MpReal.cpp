#include "deep/MpReal.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace quarvel::deep {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

MpReal DecimalToMp(std::string_view text, mpfr_prec_t bits) {
    if (!IsDecimalText(text)) {
        throw std::invalid_argument("not a decimal number");
    }
    // Rewritten as integer digits and a decimal exponent, so that no
    // decimal point (whose character MPFR takes from the locale) is left.
    std::string digits;
    digits.reserve(text.size() + 24);
    std::size_t i = 0;
    if (text[i] == '+' || text[i] == '-') {
        if (text[i] == '-') {
            digits.push_back('-');
        }
        ++i;
    }
    long long shift = 0;
    bool afterPoint = false;
    for (; i < text.size() && (IsDigit(text[i]) || text[i] == '.'); ++i) {
        if (text[i] == '.') {
            afterPoint = true;
        } else {
            digits.push_back(text[i]);
            shift -= afterPoint ? 1 : 0;
        }
    }
    long long exponent = 0;
    if (i < text.size()) {  // the exponent part
        ++i;
        bool negative = false;
        if (text[i] == '+' || text[i] == '-') {
            negative = text[i] == '-';
            ++i;
        }
        for (; i < text.size(); ++i) {
            // Beyond a billion the value is zero or infinite at any
            // precision this program uses; saturate instead of overflowing.
            if (exponent < 1000000000LL) {
                exponent = exponent * 10 + (text[i] - '0');
            }
        }
        exponent = negative ? -exponent : exponent;
    }
    // Appended piece by piece: GCC 12 at -O3 takes "e" + string for an
    // overlapping copy.
    digits.push_back('e');
    digits.append(std::to_string(exponent + shift));
    MpReal result(bits);
    char* end = nullptr;
    mpfr_strtofr(result.get(), digits.c_str(), &end, 10, MPFR_RNDN);
    return result;
}

std::string MpToDecimal(const MpReal& value, int digits) {
    if (mpfr_zero_p(value.get())) {
        return "0";
    }
    mpfr_exp_t exponent = 0;
    char* text = mpfr_get_str(nullptr, &exponent, 10, static_cast<std::size_t>(digits),
                              value.get(), MPFR_RNDN);
    if (text == nullptr) {
        throw std::runtime_error("cannot convert a number to decimal digits");
    }
    std::string mantissa(text);
    mpfr_free_str(text);
    std::string out;
    if (!mantissa.empty() && mantissa[0] == '-') {
        out.push_back('-');
        mantissa.erase(0, 1);
    }
    // Trailing zeros say nothing.
    while (mantissa.size() > 1 && mantissa.back() == '0') {
        mantissa.pop_back();
    }
    // 0.DDDD x 10^exponent written as D.DDD e(exponent-1).
    out.push_back(mantissa[0]);
    if (mantissa.size() > 1) {
        out.push_back('.');
        out.append(mantissa, 1, std::string::npos);
    }
    const long long e = static_cast<long long>(exponent) - 1;
    if (e != 0) {
        out.push_back('e');
        out.append(std::to_string(e));
    }
    return out;
}

ExpComplex ToExpComplex(mpfr_srcptr re, mpfr_srcptr im) {
    long er = 0, ei = 0;
    const double mr = mpfr_zero_p(re) ? 0.0 : mpfr_get_d_2exp(&er, re, MPFR_RNDN);
    const double mi = mpfr_zero_p(im) ? 0.0 : mpfr_get_d_2exp(&ei, im, MPFR_RNDN);
    if (mr == 0) {
        return ExpComplex::Normal(0, mi, ei);
    }
    if (mi == 0) {
        return ExpComplex::Normal(mr, 0, er);
    }
    const long e = std::max(er, ei);
    return ExpComplex::Normal(Scale(mr, er - e), Scale(mi, ei - e), e);
}

}  // namespace quarvel::deep
