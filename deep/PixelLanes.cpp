#include "deep/PixelLanes.h"

#include <cmath>

#include "deep/EscapeTest.h"
#include "deep/PixelSteps.h"
#include "deep/RestartTrap.h"

namespace quarvel::deep {

namespace {

constexpr int kLanes = 4;
constexpr int kRoundsPerPoll = 256;

// Four lanes of doubles and of 64-bit integers, in the compiler's generic
// vectors: SSE2 pairs on any x86-64, one AVX2 register where the processor
// has it (the function is built for both and picked at run time).
typedef double Doubles __attribute__((vector_size(32)));
typedef std::int64_t Integers __attribute__((vector_size(32)));

// The lanes' state and the steps of their loop. Every member is inlined
// into the one function below, which is built for each processor it may
// meet (its clones), so that they share its vectors' code.
#define QUARVEL_LANE_STEP [[gnu::always_inline]] inline

// A vector from one value per lane, built in registers (lanes stored one
// by one and loaded whole would stall the load).
template <class Value>
QUARVEL_LANE_STEP Doubles Gather(Value&& value) {
    return Doubles{value(0), value(1), value(2), value(3)};
}
// Whether any lane of a comparison (0 or -1 each) holds.
QUARVEL_LANE_STEP bool Any(Integers mask) {
    const Integers half = mask | __builtin_shufflevector(mask, mask, 2, 3, 0, 1);
    return (half[0] | half[1]) != 0;
}

// Per lane |x| and sqrt(x) (the latter one instruction for all lanes:
// this file is built without errno for the square root).
QUARVEL_LANE_STEP Doubles Abs(Doubles x) {
    return x < 0 ? -x : x;
}
QUARVEL_LANE_STEP Doubles Sqrt(Doubles x) {
    Doubles r;
    for (int l = 0; l < kLanes; ++l) {
        r[l] = __builtin_sqrt(x[l]);
    }
    return r;
}

class LaneWalk {
  public:
    LaneWalk(const PixelPlan& plan, const ExpComplex* dcs, int count, std::int32_t* out,
             std::int64_t limit)
        : plan_(plan),
          table_(*plan.table),
          Z_(plan.orbit->Values()),
          last_(plan.orbit->Last()),
          bla_(plan.useBla && table_.Levels() > 0),
          pairRuns_(bla_ ? table_.HotLevel(1) : nullptr),
          pairs_(bla_ ? table_.Count(1) : 0),
          dcs_(dcs),
          count_(count),
          out_(out),
          limit_(limit) {
        for (int l = 0; l < kLanes; ++l) {
            Fill(l);
        }
    }

    QUARVEL_LANE_STEP bool Busy() const { return busy_ > 0; }

    // One round: every lane one step, or a run where one serves.
    QUARVEL_LANE_STEP bool Round() {
        const bool anyRun = AnyRun();
        HotChoice choices[kLanes];
        if (anyRun) {
            for (int l = 0; l < kLanes; ++l) {
                if (m_[l] > 0) {
                    choices[l] = ChooseHot(table_, m_[l], d2_[l]);
                }
            }
        }
        // The plain step in every lane, with the one-pixel loop's very
        // expressions, and where a lane takes a run, its A d + B dc instead.
        const Doubles two = {2, 2, 2, 2};
        const Integers one = {1, 1, 1, 1};
        const Doubles zr = Gather([&](int l) { return Z_[2 * m_[l]]; });
        const Doubles zi = Gather([&](int l) { return Z_[2 * m_[l] + 1]; });
        const Doubles dr = dr_, di = di_;
        Doubles nr = two * (zr * dr - zi * di) + (dr * dr - di * di) + dcr_;
        Doubles ni = two * (zr * di + zi * dr) + two * dr * di + dci_;
        // PlainStepError, in every lane.
        const Doubles d1 = Abs(dr) + Abs(di);
        const Doubles a1 = Abs(zr) + Abs(zi);
        Doubles error = (Sqrt(r2_) * (2 + 0x1p-48) + error_) * error_ +
                        (0x1p-50 * (d1 + error_) * (2.5 * a1 + d1) + fixed_);
        Integers steps = one;
        if (anyRun) {
            auto field = [&](int l, double BlaTable::Hot::*f) {
                return choices[l].run != nullptr ? choices[l].run->*f : 0.0;
            };
            const Doubles ar = Gather([&](int l) { return field(l, &BlaTable::Hot::ar); });
            const Doubles ai = Gather([&](int l) { return field(l, &BlaTable::Hot::ai); });
            const Doubles br = Gather([&](int l) { return field(l, &BlaTable::Hot::br); });
            const Doubles bi = Gather([&](int l) { return field(l, &BlaTable::Hot::bi); });
            steps =
                Integers{choices[0].steps, choices[1].steps, choices[2].steps, choices[3].steps};
            const Integers run = steps > one;
            const Doubles rr = ar * dr - ai * di + (br * dcr_ - bi * dci_);
            const Doubles ri = ar * di + ai * dr + (br * dci_ + bi * dcr_);
            nr = run ? rr : nr;
            ni = run ? ri : ni;
            // RunError, in every lane.
            auto bound = [&](int l, double BlaTable::Bound::*f) {
                return choices[l].bound != nullptr ? choices[l].bound->*f : 0.0;
            };
            const Doubles g = Gather([&](int l) { return bound(l, &BlaTable::Bound::g); });
            const Doubles qa = Gather([&](int l) { return bound(l, &BlaTable::Bound::qa); });
            const Doubles la = Gather([&](int l) { return bound(l, &BlaTable::Bound::la); });
            const Doubles lc = Gather([&](int l) { return bound(l, &BlaTable::Bound::lc); });
            const Doubles kappa = Gather([&](int l) { return bound(l, &BlaTable::Bound::kappa); });
            const Doubles runError = g * error_ + d1 * (qa * d1 + la) + (c1_ * lc + kappa);
            error = run ? runError : error;
        }
        const Integers m1 = m_ + steps;
        const Doubles zr1 = Gather([&](int l) { return Z_[2 * m1[l]]; });
        const Doubles zi1 = Gather([&](int l) { return Z_[2 * m1[l] + 1]; });
        dr_ = nr;
        di_ = ni;
        d2_ = nr * nr + ni * ni;
        error_ = error;
        m_ = m1;
        n_ = n_ + steps;
        const Doubles pr = zr1 + nr, pi = zi1 + ni;
        const Doubles r2 = pr * pr + pi * pi;
        r2_ = r2;
        // MaybeNear, in every lane.
        const Doubles near = kNearBelow - error * (4.01 + error);
        const Integers limits = {limit_, limit_, limit_, limit_};
        const Integers lasts = {last_, last_, last_, last_};
        const Integers events = (n_ >= limits) | (r2 > near) | (r2 < d2_) | (m1 == lasts);
        if (Any(events)) {
            for (int l = 0; l < kLanes; ++l) {
                if (events[l] != 0) {
                    Settle(l, pr[l], pi[l], r2[l]);
                }
            }
        }
        return anyRun;
    }

  private:
    // Whether any lane can take a run: the pairs of steps first, for all
    // lanes at once (no run is in reach where a pair is not).
    QUARVEL_LANE_STEP bool AnyRun() const {
        if (!bla_) {
            return false;
        }
        auto reach = [&](int l) {
            const std::int64_t from = m_[l] - 1;
            const bool pair = from >= 0 && (from & 1) == 0 && (from >> 1) < pairs_;
            return pair ? pairRuns_[from >> 1].r2 : -1.0;
        };
        return Any(d2_ < Gather(reach));
    }

    // The next pixel into lane l, or none.
    QUARVEL_LANE_STEP void Fill(int l) {
        dr_[l] = di_[l] = d2_[l] = 0;
        error_[l] = r2_[l] = 0;
        m_[l] = n_[l] = 0;
        repeats_[l] = RepeatTest{};
        traps_[l].Reset();
        if (next_ < count_) {
            pixel_[l] = next_;
            dcr_[l] = dcs_[next_].Re();
            dci_[l] = dcs_[next_].Im();
            c1_[l] = std::fabs(dcr_[l]) + std::fabs(dci_[l]);
            fixed_[l] = FixedStepError(c1_[l], plan_.dcError, plan_.orbit->Bits());
            ++next_;
            ++busy_;
        } else {
            pixel_[l] = -1;
            dcr_[l] = dci_[l] = c1_[l] = fixed_[l] = 0;
        }
    }

    QUARVEL_LANE_STEP void Finish(int l, std::int64_t result) {
        out_[pixel_[l]] = static_cast<std::int32_t>(result);
        --busy_;
        Fill(l);
    }

    // After a step to z (of squared size r2): the pixel ended, restarts
    // or goes on.
    QUARVEL_LANE_STEP void Settle(int l, double zr, double zi, double r2) {
        if (pixel_[l] < 0) {
            // A lane without a pixel idles from the orbit's start.
            m_[l] = 0;
            n_[l] = 0;
            return;
        }
        if (n_[l] >= limit_) {
            Finish(l, kCountNeverEscaped);
            return;
        }
        if (MaybeNear(r2, error_[l])) {
            const Escape escape = EscapeOf(
                *plan_.orbit, m_[l], r2, [&] { return ExpComplex::From(dr_[l], di_[l]); },
                error_[l]);
            if (escape != Escape::Inside) {
                Finish(l, escape == Escape::Escaped ? n_[l] : kUndecidedPixel);
                return;
            }
        }
        if (!(r2 < d2_[l]) && m_[l] != last_) {
            return;
        }
        error_[l] = RestartError(error_[l], zr, zi, dr_[l], di_[l]);
        dr_[l] = zr;
        di_[l] = zi;
        d2_[l] = r2;
        m_[l] = 0;
        if (repeats_[l].Back(false, zr, zi, 0) ||
            traps_[l].Held(plan_, dcr_[l], dci_[l], zr, zi, error_[l], n_[l], limit_)) {
            Finish(l, kCountNeverEscaped);
        }
    }

    const PixelPlan& plan_;
    const BlaTable& table_;
    const double* const Z_;
    const std::int64_t last_;
    const bool bla_;
    const BlaTable::Hot* const pairRuns_;
    const std::int64_t pairs_;
    const ExpComplex* const dcs_;
    const int count_;
    std::int32_t* const out_;
    const std::int64_t limit_;
    int next_ = 0, busy_ = 0;
    // The pixel in each lane (-1: none) and its state.
    int pixel_[kLanes];
    Doubles dr_, di_, d2_, dcr_, dci_;
    // The error bound, |z~|^2 at m, |dc~|_1 and the fixed part of each
    // plain step's error (PixelSteps.h).
    Doubles error_, r2_, c1_, fixed_;
    Integers m_, n_;
    RepeatTest repeats_[kLanes];
    RestartTrap traps_[kLanes];
};

}  // namespace

// (GCC only: clang refuses the vectors between its clones' helpers.)
#if defined(__x86_64__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__) && \
    !defined(__SANITIZE_ADDRESS__)
__attribute__((target_clones("avx2", "default")))
#endif
bool PixelCountsInLanes(const PixelPlan& plan, const ExpComplex* dcs, int count,
                        std::int32_t* out, std::int64_t limit, const std::atomic<bool>* stop,
                        double* runShare) {
    std::int64_t rounds = 0, runRounds = 0;
    LaneWalk walk(plan, dcs, count, out, limit);
    int poll = kRoundsPerPoll;
    while (walk.Busy()) {
        if (--poll == 0) {
            poll = kRoundsPerPoll;
            if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
                return false;
            }
        }
        ++rounds;
        runRounds += walk.Round() ? 1 : 0;
    }
    if (runShare != nullptr) {
        *runShare = rounds == 0 ? 0.0 : static_cast<double>(runRounds) / rounds;
    }
    return true;
}

}  // namespace quarvel::deep
