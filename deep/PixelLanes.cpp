#include "deep/PixelLanes.h"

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

struct Lanes {
    // The pixel in each lane (-1: none) and its state.
    int pixel[kLanes];
    Doubles dr, di, d2, dcr, dci;
    Integers m, n;
    RepeatTest repeats[kLanes];
    RestartTrap traps[kLanes];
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
    const BlaTable& table = *plan.table;
    const double* Z = plan.orbit->Values();
    const std::int64_t last = plan.orbit->Last();
    const bool bla = plan.useBla && table.Levels() > 0;
    const BlaTable::Hot* pairRuns = bla ? table.HotLevel(1) : nullptr;
    const std::int64_t pairs = bla ? table.Count(1) : 0;
    // A vector from one value per lane, built in registers (lanes stored
    // one by one and loaded whole would stall the load), and whether any
    // lane of a comparison (0 or -1 each) holds.
    auto gather = [](auto&& value) { return Doubles{value(0), value(1), value(2), value(3)}; };
    auto any = [](Integers mask) {
        const Integers half = mask | __builtin_shufflevector(mask, mask, 2, 3, 0, 1);
        return (half[0] | half[1]) != 0;
    };
    Lanes s;
    int next = 0, busy = 0;
    auto fill = [&](int l) {
        s.dr[l] = s.di[l] = s.d2[l] = 0;
        s.m[l] = s.n[l] = 0;
        s.repeats[l] = RepeatTest{};
        s.traps[l].Reset();
        if (next < count) {
            s.pixel[l] = next;
            s.dcr[l] = dcs[next].Re();
            s.dci[l] = dcs[next].Im();
            ++next;
            ++busy;
        } else {
            s.pixel[l] = -1;
            s.dcr[l] = s.dci[l] = 0;
        }
    };
    auto finish = [&](int l, std::int64_t result) {
        out[s.pixel[l]] = static_cast<std::int32_t>(result);
        --busy;
        fill(l);
    };
    // After a step to (m1, n1, d): the pixel ended or restarts.
    auto settle = [&](int l, double zr, double zi, double r2) {
        if (s.pixel[l] < 0) {
            // A lane without a pixel idles from the orbit's start.
            s.m[l] = 0;
            s.n[l] = 0;
        } else if (s.n[l] >= limit) {
            finish(l, kCountNeverEscaped);
        } else if (r2 > 4) {
            finish(l, s.n[l]);
        } else {
            s.dr[l] = zr;
            s.di[l] = zi;
            s.d2[l] = r2;
            s.m[l] = 0;
            if (s.repeats[l].Back(false, zr, zi, 0) ||
                s.traps[l].Held(plan, s.dcr[l], s.dci[l], zr, zi, s.n[l], limit)) {
                finish(l, kCountNeverEscaped);
            }
        }
    };
    for (int l = 0; l < kLanes; ++l) {
        fill(l);
    }
    int poll = kRoundsPerPoll;
    const Doubles two = {2, 2, 2, 2}, four = {4, 4, 4, 4};
    const Integers one = {1, 1, 1, 1};
    while (busy > 0) {
        if (--poll == 0) {
            poll = kRoundsPerPoll;
            if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
                return false;
            }
        }
        // Whether any lane can take a run: the pairs of steps first, for
        // all lanes at once (no run is in reach where a pair is not).
        bool anyRun = false;
        if (bla) {
            auto reach = [&](int l) {
                const std::int64_t from = s.m[l] - 1;
                const bool pair = from >= 0 && (from & 1) == 0 && (from >> 1) < pairs;
                return pair ? pairRuns[from >> 1].r2 : -1.0;
            };
            anyRun = any(s.d2 < gather(reach));
        }
        ++rounds;
        runRounds += anyRun ? 1 : 0;
        // Each lane's run where one serves (level 0: none).
        HotChoice choices[kLanes];
        if (anyRun) {
            for (int l = 0; l < kLanes; ++l) {
                if (s.m[l] > 0) {
                    choices[l] = ChooseHot(table, s.m[l], s.d2[l]);
                }
            }
        }
        // The plain step in every lane, with the one-pixel loop's very
        // expressions, and where a lane takes a run, its A d + B dc instead.
        const Doubles zr = gather([&](int l) { return Z[2 * s.m[l]]; });
        const Doubles zi = gather([&](int l) { return Z[2 * s.m[l] + 1]; });
        const Doubles dr = s.dr, di = s.di;
        Doubles nr = two * (zr * dr - zi * di) + (dr * dr - di * di) + s.dcr;
        Doubles ni = two * (zr * di + zi * dr) + two * dr * di + s.dci;
        Integers steps = one;
        if (anyRun) {
            auto field = [&](int l, double BlaTable::Hot::*f) {
                return choices[l].run != nullptr ? choices[l].run->*f : 0.0;
            };
            const Doubles ar = gather([&](int l) { return field(l, &BlaTable::Hot::ar); });
            const Doubles ai = gather([&](int l) { return field(l, &BlaTable::Hot::ai); });
            const Doubles br = gather([&](int l) { return field(l, &BlaTable::Hot::br); });
            const Doubles bi = gather([&](int l) { return field(l, &BlaTable::Hot::bi); });
            steps = Integers{choices[0].steps, choices[1].steps, choices[2].steps,
                             choices[3].steps};
            const Integers run = steps > one;
            const Doubles rr = ar * dr - ai * di + (br * s.dcr - bi * s.dci);
            const Doubles ri = ar * di + ai * dr + (br * s.dci + bi * s.dcr);
            nr = run ? rr : nr;
            ni = run ? ri : ni;
        }
        const Integers m1 = s.m + steps;
        const Doubles zr1 = gather([&](int l) { return Z[2 * m1[l]]; });
        const Doubles zi1 = gather([&](int l) { return Z[2 * m1[l] + 1]; });
        s.dr = nr;
        s.di = ni;
        s.d2 = nr * nr + ni * ni;
        s.m = m1;
        s.n = s.n + steps;
        const Doubles pr = zr1 + nr, pi = zi1 + ni;
        const Doubles r2 = pr * pr + pi * pi;
        const Integers limits = {limit, limit, limit, limit};
        const Integers lasts = {last, last, last, last};
        const Integers events = (s.n >= limits) | (r2 > four) | (r2 < s.d2) | (m1 == lasts);
        if (any(events)) {
            for (int l = 0; l < kLanes; ++l) {
                if (events[l] != 0) {
                    settle(l, pr[l], pi[l], r2[l]);
                }
            }
        }
    }
    if (runShare != nullptr) {
        *runShare = rounds == 0 ? 0.0 : static_cast<double>(runRounds) / rounds;
    }
    return true;
}

}  // namespace quarvel::deep
