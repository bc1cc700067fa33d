#pragma once

#include <cmath>

#include "runtime/core/RuntimeError.h"
#include "runtime/core/Single.h"

namespace quarvel {

// Doubles at or beyond this magnitude round to an infinite Single
// (FLT_MAX plus half its spacing; the tie goes to the even infinity).
inline constexpr double kSingleRoundsToInfinity = 0x1.ffffffp127;

// A bracketed expression: evaluated in double by the caller, rounded to the
// nearest Single here, where it is stored. An invalid operation (NaN) or a
// result beyond the Single range is the run-time's overflow error.
inline Single Store(double value) {
    if (!(std::fabs(value) < kSingleRoundsToInfinity)) {
        throw RuntimeError::OverflowError();
    }
    return static_cast<Single>(value);
}

// Double division as the run-time does it: x / 0 is a division by zero,
// 0 / 0 an invalid operation (reported as overflow).
inline double Divide(double numerator, double denominator) {
    if (denominator == 0.0) {
        if (numerator == 0.0 || std::isnan(numerator)) {
            throw RuntimeError::OverflowError();
        }
        throw RuntimeError::DivisionByZeroError();
    }
    const double quotient = numerator / denominator;
    if (std::isnan(quotient) || std::isinf(quotient)) {
        throw RuntimeError::OverflowError();
    }
    return quotient;
}

// The run-time's square root of a non-negative double.
inline double Sqr(double value) {
    if (value < 0.0 || std::isnan(value)) {
        throw RuntimeError::InvalidCallError("Square root of a negative number.");
    }
    return std::sqrt(value);
}

// A double converted to a 16-bit integer: the nearest, a half to the even
// neighbour, independent of the floating-point environment.
Integer RoundToInteger(double value);

}  // namespace quarvel
