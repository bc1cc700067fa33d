#pragma once

// The trap test at restarts of the pixel loop. Inside a minibrot a pixel
// restarts from the orbit's start once per period, each time a little nearer
// to its attracting cycle, and its rounded state repeats exactly only once
// it has converged to the last bit, if ever: most such pixels ran to the
// limit. The test proves sooner that the orbit of c never escapes, by ball
// arithmetic over the exact iteration (RestartTrap.cpp gives the bounds),
// and so ends them as the limit would, with kCountNeverEscaped. Views
// deeper than doubles reach have the same test with extended exponents,
// by the period run alone.

#include <cstdint>
#include <optional>

#include "deep/DeepScene.h"
#include "deep/PixelLoop.h"

namespace quarvel::deep {

// The orbit's whole length from m = 1 to its end (where every pixel
// restarts) as one affine map with proven bounds: for |d_1| <= reach and
// |dc~| <= largestOffset, the exact difference at the end is
//   d_end = A d_1 + B dc + E,  |E| <= remainder,
// with A, B within aError, bError of the doubles kept, and no orbit of
// such a d_1 escapes on the way. A trap try inside a minibrot takes the
// whole period with it in one step, as the pixel loop's prefix run does.
struct PeriodRun {
    std::int64_t end = 0;
    double ar = 1, ai = 0, br = 0, bi = 0;
    double aAbs = 1, bAbs = 0;  // |A|, |B| from above
    double aError = 0, bError = 0;
    double reach = 0, largestOffset = 0, remainder = 0;

    // Nothing where the bounds do not hold (numbers out of the doubles'
    // comfortable range, or a pixel that could escape on the way).
    static std::optional<PeriodRun> For(const PixelPlan& plan, double reach, double largestOffset);
};

// The same with extended exponents, for views deeper than doubles reach
// (RestartTrapExtended.cpp).
struct ExtendedPeriodRun {
    std::int64_t end = 0;
    ExpComplex a = ExpComplex::From(1, 0), b;
    ExpReal aAbs = ExpReal::From(1), bAbs, aError, bError;
    ExpReal reach, largestOffset, remainder;

    static std::optional<ExtendedPeriodRun> For(const PixelPlan& plan, ExpReal reach,
                                                ExpReal largestOffset);
};

// What the pixel loops of one render need for the trap test: the bound on
// their offsets' error and the period run, from the view, the plan's orbit
// and tables, and the shift from the orbit's point to the view's centre.
// It must outlive the plan's use.
class TrapSetup {
  public:
    void Prepare(PixelPlan& plan, const DeepView& view, ExpReal shift);

  private:
    std::optional<PeriodRun> period_;
    std::optional<ExtendedPeriodRun> periodExtended_;
};

// A disc of full values z: centre and radius.
struct TrapBall {
    double re = 0, im = 0, radius = 0;
};

// Where the exact orbit of every z of `from`, taken at a restart (m = 0),
// lies after `restarts` more restarts: a disc holding all of them, the
// restarts those of its centre under the loop's rule, the plain steps
// bounded with every rounding, the reference's and the offset's errors
// (plan.dcError). Nothing where some z of it might escape on the way, or
// the restarts take more than `mostSteps` steps. `steps` receives the
// number of steps the disc went (the period run's whole length for one).
std::optional<TrapBall> EncloseRestarts(const PixelPlan& plan, double dcr, double dci,
                                        const TrapBall& from, int restarts, std::int64_t mostSteps,
                                        std::int64_t* steps = nullptr);

// A disc with extended exponents.
struct ExtendedBall {
    ExpComplex centre;
    ExpReal radius;
};

// EncloseRestarts for views deeper than doubles reach, by the period run
// alone: nothing where the orbit's end is not where the disc's centre
// restarts or the run does not reach.
std::optional<ExtendedBall> EncloseRestartsExtended(const PixelPlan& plan, const ExpComplex& dc,
                                                    const ExtendedBall& from, int restarts);

// One pixel's trap: told each restart's state, it tries the test where the
// states have settled (one of the last few nearly back: a fixed point or a
// short cycle of the restarts), less and less often while it fails.
class RestartTrap {
  public:
    // At a restart with state w after n of `limit` passes, in a view whose
    // differences stay in doubles: whether the orbit provably never escapes.
    // `error` bounds how far w lies from the exact state (PixelSteps.h).
    bool Held(const PixelPlan& plan, double dcr, double dci, double wr, double wi, double error,
              std::int64_t n, std::int64_t limit, PixelFacts* facts = nullptr) {
        if (!plan.trap || !(plan.dcError > 0)) {
            return false;  // no bound on the offsets' error: no proof
        }
        if (restarts_ < nextTry_ || restarts_ < nextLook_) {
            Keep(wr, wi, 0);  // most restarts: nothing to look at yet
            return false;
        }
        return Try(plan, dcr, dci, wr, wi, error, n, limit, facts);
    }
    // The same in views deeper than doubles reach (plan.extendedBelow > 0),
    // with the state and the offset in extended exponents.
    bool HeldExtended(const PixelPlan& plan, const ExpComplex& dc, const ExpComplex& w,
                      std::int64_t n, std::int64_t limit, PixelFacts* facts = nullptr);
    // For a new pixel. The kept states need no clearing: a slot is read
    // only once a restart has written it.
    void Reset() {
        restarts_ = 0;
        nextTry_ = 0;
        nextLook_ = 0;
        calm_ = 0;
        failures_ = 0;
    }

  private:
    // Keeps the state (re, im) 2^e and chooses the disc to try, in units
    // of 2^e: q restarts (0: no try) and the disc.
    struct Choice {
        int back = 0;
        TrapBall ball;
    };
    Choice Choose(double wr, double wi, std::int64_t e);
    void Keep(double wr, double wi, std::int64_t e) {
        const auto slot = static_cast<std::size_t>(restarts_++ & (kKept - 1));
        keptRe_[slot] = wr;
        keptIm_[slot] = wi;
        keptE_[slot] = e;
    }
    bool Try(const PixelPlan& plan, double dcr, double dci, double wr, double wi, double error,
             std::int64_t n, std::int64_t limit, PixelFacts* facts);
    void Failed();

    static constexpr int kKept = 8;  // a power of 2
    double keptRe_[kKept] = {}, keptIm_[kKept] = {};
    std::int64_t keptE_[kKept] = {};
    std::int64_t restarts_ = 0, nextTry_ = 0, nextLook_ = 0, calm_ = 0;
    int failures_ = 0;
};

}  // namespace quarvel::deep
