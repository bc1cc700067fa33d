#pragma once

// Double-double numbers: an unevaluated sum hi + lo of two doubles, about
// 106 bits, from error-free transformations in plain double operations
// (Dekker's product, Knuth's sum: no fused multiply-add, whose contraction
// the build forbids). Each operation below is within 2^-104 of the size
// of its exact result's terms (|x| |y| for a product, |x| + |y| for a sum).

namespace quarvel::deep {

struct DoubleDouble {
    double hi = 0, lo = 0;
};

namespace dd {

// a + b = s + e exactly.
inline DoubleDouble TwoSum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// The same where |a| >= |b|.
inline DoubleDouble QuickTwoSum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// a = hi + lo with 26-bit halves (|a| < 2^995).
inline DoubleDouble Split(double a) {
    const double t = 134217729.0 * a;  // 2^27 + 1
    const double hi = t - (t - a);
    return {hi, a - hi};
}

// a b = p + e exactly (barring underflow).
inline DoubleDouble TwoProduct(double a, double b) {
    const double p = a * b;
    const DoubleDouble x = Split(a), y = Split(b);
    return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

inline DoubleDouble Add(DoubleDouble x, DoubleDouble y) {
    DoubleDouble s = TwoSum(x.hi, y.hi);
    const DoubleDouble t = TwoSum(x.lo, y.lo);
    s.lo += t.hi;
    s = QuickTwoSum(s.hi, s.lo);
    s.lo += t.lo;
    return QuickTwoSum(s.hi, s.lo);
}

inline DoubleDouble Negate(DoubleDouble x) {
    return {-x.hi, -x.lo};
}

inline DoubleDouble Sub(DoubleDouble x, DoubleDouble y) {
    return Add(x, Negate(y));
}

inline DoubleDouble Mul(DoubleDouble x, DoubleDouble y) {
    DoubleDouble p = TwoProduct(x.hi, y.hi);
    p.lo += x.hi * y.lo + x.lo * y.hi;
    return QuickTwoSum(p.hi, p.lo);
}

// x 2^k for a small k, exactly.
inline DoubleDouble Twice(DoubleDouble x) {
    return {2 * x.hi, 2 * x.lo};
}

}  // namespace dd

}  // namespace quarvel::deep
