#pragma once

// What the scalar pixel loop and the lanes share: finding the run to take,
// and the repeat test at restarts.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "deep/BlaTable.h"
#include "deep/MpReal.h"

namespace quarvel::deep {

// The longest run from m that `usable(level, j)` accepts: its level (0 for
// none). Level k starts at m = 1 + j 2^k, so from m - 1's trailing zeros
// down.
template <class Usable>
inline int LongestRun(const BlaTable& table, std::int64_t m, Usable&& usable) {
    const std::int64_t from = m - 1;
    int level = from == 0
                    ? table.Levels()
                    : std::min(std::countr_zero(static_cast<std::uint64_t>(from)), table.Levels());
    // Radii shrink with the level: where one step pair is out of reach,
    // every longer run is, and that is the common case far from the
    // reference.
    if (level < 1 || from >> 1 >= table.Count(1) || !usable(1, from >> 1)) {
        return 0;
    }
    for (; level >= 2; --level) {
        const std::int64_t j = from >> level;
        if (j < table.Count(level) && usable(level, j)) {
            return level;
        }
    }
    return 1;
}

inline int HotRun(const BlaTable& table, std::int64_t m, double d2) {
    return LongestRun(table, m,
                      [&](int level, std::int64_t j) { return d2 < table.HotLevel(level)[j].r2; });
}

// The longest prefix run from m = 1 that `usable(e)` accepts: its end e
// (0 for none), by bisection, the radii shrinking with e. Without branches
// on the comparisons: they are as good as random to the processor.
template <class Usable>
inline std::int64_t LongestPrefix(const BlaTable& table, Usable&& usable) {
    const std::int64_t end = table.PrefixEnd();
    if (end < 2) {
        return 0;
    }
    std::int64_t found = 1;  // the longest usable end so far (1: none)
    for (std::int64_t step = std::bit_floor(static_cast<std::uint64_t>(end)); step > 0;
         step >>= 1) {
        const std::int64_t candidate = found + step;
        const bool ok = (candidate <= end) & usable(std::min(candidate, end));
        found = ok ? candidate : found;
    }
    return found >= 2 ? found : 0;
}

// The run a pixel at m with a difference of squared size d2 takes: the
// longest prefix run at m = 1, else the longest level; none (nullptr, one
// plain step) where nothing is in reach.
struct HotChoice {
    const BlaTable::Hot* run = nullptr;
    std::int64_t steps = 1;
    const BlaTable::Bound* bound = nullptr;  // the run's error terms
};

inline HotChoice ChooseHot(const BlaTable& table, std::int64_t m, double d2) {
    if (m == 1) {
        const std::int64_t e =
            LongestPrefix(table, [&](std::int64_t k) { return d2 < table.PrefixHot()[k].r2; });
        if (e > 2) {
            return {table.PrefixHot() + e, e - 1, table.PrefixBound() + e};
        }
    }
    const int level = HotRun(table, m, d2);
    if (level > 0) {
        const std::int64_t j = (m - 1) >> level;
        return {table.HotLevel(level) + j, std::int64_t{1} << level, table.BoundLevel(level) + j};
    }
    return {};
}

// A pixel's error bound E: how far the loop's difference d~ may lie from
// the exact d = z - Z_m of its point c (the offsets' error, the
// reference's and the loop's roundings, the runs' terms). A plain step
// d' = 2 Z d + d^2 + dc - tau_m moves the error by the derivative 2 (Z + d)
// (|.| <= 2 |z~| + 2 eta + E, eta = |Z - Z~| <= u |Z~|_1 + 2^-1074) and
// adds the step's roundings, within
// 5u (2 |Z~|_1 |d~|_1 + |d~|_1^2 + |dc~|_1) (RestartTrap.cpp), and
// 2 eta |d~|: with a = |Z~|_1, b = |d~|_1, the eta terms and the
// roundings together within 2^-50 (b + E) (2.5 a + b) + 5u |dc~|_1. The
// constant part, per pixel (FixedStepError): 5u |dc~|_1, the offset's own
// error (2^-51 |dc~|_1: PixelOffset's two roundings) and the plan's
// (dcError: the shift's and C's roundings), tau and the 2^-1074 terms.
// |z~| is sqrt(r2) within 2^-50 of it (r2 = |Z~ + d~|^2 as the loop sums
// it).
inline double PlainStepError(double error, double r2, double a1, double d1, double fixed) {
    return (std::sqrt(r2) * (2 + 0x1p-48) + error) * error +
           (0x1p-50 * (d1 + error) * (2.5 * a1 + d1) + fixed);
}

inline double FixedStepError(double c1, double dcError, mpfr_prec_t bits) {
    return (5 * 0x1p-53 + 0x1p-51) * c1 + dcError + std::ldexp(1.0, 8 - static_cast<int>(bits)) +
           0x1p-1060;
}

// The same after a run (BlaTable::Bound), c1 = |dc~|_1.
inline double RunError(const BlaTable::Bound& b, double error, double d1, double c1) {
    return b.g * error + d1 * (b.qa * d1 + b.la) + (c1 * b.lc + b.kappa);
}

// At a restart the state becomes z~ = fl(Z~_m + d~): the error grows by
// |Z_m - Z~_m| and the sum's rounding.
inline double RestartError(double error, double zr, double zi, double dr, double di) {
    return error + 0x1p-52 * (2 * (std::fabs(zr) + std::fabs(zi)) + std::fabs(dr) + std::fabs(di)) +
           0x1p-1070;
}

// The repeat test at restarts: the loop's whole state at a restart is m = 0,
// the kind of loop and the difference; once it comes back the loop repeats
// for ever and never escapes. Compared with the previous restart (a pixel
// drawn to an attracting cycle mostly settles on one state) and, Brent's
// way, with a state kept at restarts 1, 2, 4, ... (for longer cycles).
class RepeatTest {
  public:
    bool Back(bool extended, double re, double im, std::int64_t e) {
        const State now{extended, re, im, e};
        if (now == last_ || now == kept_) {
            return true;
        }
        last_ = now;
        if (++restarts_ == keepAt_) {
            kept_ = now;
            keepAt_ *= 2;
        }
        return false;
    }

  private:
    struct State {
        bool extended = false;
        double re = std::numeric_limits<double>::quiet_NaN(), im = re;
        std::int64_t e = 0;
        bool operator==(const State&) const = default;
    };
    State last_, kept_;
    std::int64_t restarts_ = 0, keepAt_ = 1;
};

}  // namespace quarvel::deep
