#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "deep/FloatExp.h"
#include "deep/ReferenceOrbit.h"

namespace quarvel::deep {

// Bilinear approximation of runs of the perturbation iteration
//   d_{m+1} = 2 Z_m d_m + d_m^2 + dc
// by d_{m+l} = A d_m + B dc, valid while |d_m| < R, where the square left
// out is negligible (its size below eps times the linear term at every step
// of the run, eps = 2^-40) for every pixel of the view (|dc| <= the view's
// largest offset).
//
// Level k holds runs of 2^k steps (k >= 1) starting at m = 1 + j 2^k, each
// the merge of two runs of level k - 1; one step (level 0) is the plain
// iteration itself and is not kept. A run never skips a step at which a
// pixel could escape: the radius of each step is also kept below 2 - |Z_m|.
//
// Every pixel's orbit, and every restart, passes m = 1; from there the
// prefix runs reach any end e (1 to e, merged one step at a time), so that
// one run, found by bisection (radii shrink with e), takes a pixel as far
// as any chain of the levels would.
class BlaTable {
  public:
    // The double form the pixel loop reads: A, B and R^2, or r2 = -1 where
    // the run is unusable in doubles (its numbers out of range).
    struct Hot {
        double ar, ai, br, bi, r2;
    };
    // The same run with extended exponents, for pixels whose differences
    // are still below the double range.
    struct Cold {
        ExpComplex a, b;
        ExpReal r2;
    };
    // What a run adds to a pixel's error bound E (PixelLoop.h): taken
    // from a difference d~ (|d~|_1 = a) of a pixel with offset dc~
    // (|dc~|_1 = c), the run's result lies within
    //   g E + a (qa a + la) + c lc + kappa
    // of the exact difference: g bounds the exact map's derivative over
    // the run's disc, qa its curvature (the squares left out), la and lc
    // the doubles' A~, B~ against the exact coefficients, the loop's
    // roundings and the squares' share bounded with |dc| <= the largest
    // offset, kappa the reference's roundings and the offsets' error
    // (BlaTable.cpp gives the bounds). Kept beside the hot form, read only
    // where a run is taken.
    struct Bound {
        double g, qa, la, lc, kappa;
    };

    // eps of the validity test. Near parabolic points a pixel's count
    // turns on a shift of 10^-5 of its spacing, and the relative error
    // of 2^-24 per run that suffices elsewhere shows there: runs about
    // 8 to 16 steps shorter cost little.
    static constexpr double kEpsilon = 0x1p-40;

    // Builds every level for the orbit, the pixels' largest |dc| and
    // whether the cold form is needed (views deeper than doubles reach);
    // `hotFloor` is the smallest |d| with which the double loop runs.
    // A stop flag set meanwhile ends the building early: the table is then
    // Stopped and must not be used.
    // `offsetError` bounds how far the offsets handed to the loop lie from
    // the pixels' exact c - C (for the runs' Bound).
    BlaTable(const ReferenceOrbit& orbit, ExpReal largestOffset, bool keepCold, double hotFloor,
             int threads, const std::atomic<bool>* stop = nullptr, ExpReal offsetError = {});
    bool Stopped() const { return stopped_; }

    int Levels() const { return static_cast<int>(hot_.size()); }  // levels 1..Levels()
    std::int64_t Count(int level) const {
        return static_cast<std::int64_t>(hot_[static_cast<std::size_t>(level - 1)].size());
    }
    const Hot* HotLevel(int level) const {
        return hot_[static_cast<std::size_t>(level - 1)].data();
    }
    const Bound* BoundLevel(int level) const {
        return bound_[static_cast<std::size_t>(level - 1)].data();
    }
    const Cold* ColdLevel(int level) const {
        return cold_[static_cast<std::size_t>(level - 1)].data();
    }
    bool HasCold() const { return !cold_.empty(); }
    // The prefix runs from m = 1 to e, for e = 2 .. PrefixEnd() (entries 0
    // and 1 unused).
    std::int64_t PrefixEnd() const { return static_cast<std::int64_t>(prefixHot_.size()) - 1; }
    const Hot* PrefixHot() const { return prefixHot_.data(); }
    const Bound* PrefixBound() const { return prefixBound_.data(); }
    const Cold* PrefixCold() const { return prefixCold_.data(); }
    // The longest prefix run kept, bounding its memory.
    static constexpr std::int64_t kLongestPrefix = std::int64_t{1} << 16;
    std::size_t Bytes() const;

  private:
    std::vector<std::vector<Hot>> hot_;
    std::vector<std::vector<Bound>> bound_;
    std::vector<std::vector<Cold>> cold_;
    std::vector<Hot> prefixHot_;
    std::vector<Bound> prefixBound_;
    std::vector<Cold> prefixCold_;
    bool stopped_ = false;
};

}  // namespace quarvel::deep
