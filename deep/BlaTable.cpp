#include "deep/BlaTable.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <type_traits>

#include "deep/EscapeTest.h"
#include "runtime/core/WorkerPool.h"

namespace quarvel::deep {

namespace {

// A run with what bounds its error (BlaTable::Bound), all from above:
// with exact coefficients A, B (of the MPFR orbit Z) the exact map of the
// run is F(d) = A d + B dc + T(d), where
//   |T(d)| <= qa |d|^2 + qb |d| |dc| + qc |dc|^2 + tau
// for |d| <= r, |dc| <= the largest offset L: one step's T is d^2 less
// the reference's rounding tau_m (|tau_m| < 2^(8-bits), RestartTrap.cpp);
// aErr, bErr bound |A - A~|, |B - B~| of the doubles kept (Z~ within
// 2^-53 |Z~|_1 of Z, each product rounded within 2^-51 of its size), and
// g bounds |F'| on the disc (one step: |2 Z + 2 d| <= |2 Z~| + 2 r + aErr).
struct Run {
    ExpComplex a, b;
    ExpReal r;  // the radius itself while merging
    ExpReal aErr, bErr, qa, qb, qc, tau, g;
};

ExpReal Abs1(const ExpComplex& x) {
    return ExpReal::Normal(std::fabs(x.re) + std::fabs(x.im), x.e);
}

const ExpReal kRounding = ExpReal::From(0x1p-51);

// One step at m: d -> 2 Z_m d + dc, valid while |d|^2 is below eps |2 Z_m d|
// and the pixel cannot have left the disc of radius 2.
Run OneStep(const ReferenceOrbit& orbit, std::int64_t m) {
    const ExpComplex z = orbit.At(m);
    const ExpComplex a{z.re, z.im, z.e + 1};
    const ExpReal size = a.Abs();
    ExpReal r = size * ExpReal::From(BlaTable::kEpsilon);
    r = Min(r, ExpReal::From(RunRoom(z.Abs().ToDouble())));
    Run run;
    run.a = a;
    run.b = ExpComplex::From(1, 0);
    run.r = r;
    run.aErr = Abs1(a) * ExpReal::From(0x1p-52) + ExpReal::From(0x1p-1073);
    run.qa = ExpReal::From(1);
    run.tau = ExpReal::Normal(0.5, 9 - static_cast<std::int64_t>(orbit.Bits()));
    run.g = (size + r * ExpReal::From(2) + run.aErr) * ExpReal::From(1 + 0x1p-50);
    return run;
}

// Bounds beyond any use (runs that far out of reach are unusable, and
// their bounds would otherwise square their exponents level by level)
// held at 2^(2^20), where products of two stay far inside the exponents.
ExpReal Capped(ExpReal x) {
    constexpr std::int64_t kTop = std::int64_t{1} << 20;
    return x.e > kTop ? ExpReal{0.5, kTop} : x;
}

// The error terms of x then y (the Run's bounds): with w = F_x(d),
// |w| <= Wd |d| + Wc |dc| + tau_x and T_z(d) = A_y T_x(d) + T_y(w).
void MergeBounds(const Run& x, const Run& y, ExpReal largestOffset, Run& z) {
    const ExpReal L = largestOffset, two = ExpReal::From(2);
    const ExpReal ax = x.a.Abs(), ay = y.a.Abs(), bx = x.b.Abs();
    const ExpReal Ay = ay + y.aErr;
    const ExpReal wd = ax + x.aErr + x.qa * x.r + x.qb * L;
    const ExpReal wc = bx + x.bErr + x.qc * L;
    z.qa = Ay * x.qa + y.qa * wd * wd;
    z.qb = Ay * x.qb + two * y.qa * wd * wc + y.qb * wd;
    z.qc = Ay * x.qc + y.qa * wc * wc + y.qb * wc + y.qc;
    z.tau = Ay * x.tau + y.qa * x.tau * (two * y.r + x.tau) + y.qb * x.tau * L + y.tau;
    z.aErr = ay * x.aErr + y.aErr * ax + x.aErr * y.aErr + kRounding * ay * ax;
    z.bErr = ay * x.bErr + y.aErr * (bx + x.bErr) + y.bErr + kRounding * (ay * bx + z.b.Abs());
    z.g = x.g * y.g;
    for (ExpReal* part : {&z.qa, &z.qb, &z.qc, &z.tau, &z.aErr, &z.bErr, &z.g}) {
        *part = Capped(*part);
    }
}

// x then y.
Run Merge(const Run& x, const Run& y, ExpReal largestOffset) {
    Run z;
    z.a = y.a * x.a;
    z.b = y.a * x.b + y.b;
    const ExpReal reach = y.r - x.b.Abs() * largestOffset;
    ExpReal r = x.r;
    if (reach.m <= 0) {
        r = ExpReal{};
    } else if (!x.a.IsZero()) {
        r = Min(r, reach / x.a.Abs());
    }
    z.r = r;
    MergeBounds(x, y, largestOffset, z);
    return z;
}

// The run's Bound in doubles: the loop's own roundings of A~ d~ + B~ dc~
// (within 2^-51 (|A~|_1 |d~|_1 + |B~|_1 |dc~|_1)) added, the products'
// terms bounded with |dc| <= L, and a margin for the roundings of the
// bounds themselves (a few of 2^-53 per merge, over at most 2^16 merges).
// False where some number leaves the doubles.
bool BoundOf(const Run& run, ExpReal largestOffset, ExpReal offsetError, BlaTable::Bound* out) {
    const ExpReal L = largestOffset, up = ExpReal::From(1 + 0x1p-30);
    const ExpReal la = run.qb * L + run.aErr + kRounding * Abs1(run.a);
    const ExpReal lc = run.qc * L + run.bErr + kRounding * Abs1(run.b);
    const ExpReal kappa = run.tau + (run.b.Abs() + run.bErr) * offsetError;
    const ExpReal parts[] = {run.g * up, run.qa * up, la * up, lc * up, kappa * up};
    double values[5];
    for (int k = 0; k < 5; ++k) {
        values[k] = parts[k].ToDouble();
        if (!std::isfinite(values[k]) || parts[k].e > 1000) {
            return false;
        }
    }
    *out = {values[0], values[1], values[2], values[3], values[4]};
    return true;
}

BlaTable::Hot HotOf(const Run& run, double hotFloor) {
    BlaTable::Hot hot{0, 0, 0, 0, -1};
    // Numbers of a run usable in doubles: A d and B dc stay finite and
    // the radius squared is a normal double.
    const std::int64_t limit = 500;
    if (run.r.IsZero() || run.a.e > limit || run.b.e > limit || run.a.e < -limit ||
        run.b.e < -limit) {
        return hot;
    }
    const double r = run.r.ToDouble();
    if (!(r >= hotFloor) || r < 0x1p-500) {
        return hot;
    }
    hot.ar = run.a.Re();
    hot.ai = run.a.Im();
    hot.br = run.b.Re();
    hot.bi = run.b.Im();
    hot.r2 = r * r;
    return hot;
}

constexpr std::int64_t kChunk = 4096;

// body(from, to) over [0, count) chunk by chunk, on the calling thread and
// the program's worker pool (no thread started here, none that could fail).
template <class F>
class ChunkRun {
  public:
    ChunkRun(F& body, std::int64_t count, const std::atomic<bool>* stop)
        : body_(body), count_(count), chunks_((count + kChunk - 1) / kChunk), stop_(stop) {}

    static void Help(void* run) { static_cast<ChunkRun*>(run)->Work(); }
    // No more chunks handed out (the caller's part has taken the last).
    void Stop() { next_.store(chunks_, std::memory_order_relaxed); }
    void Work() {
        for (;;) {
            const std::int64_t chunk = next_.fetch_add(1, std::memory_order_relaxed);
            if (chunk >= chunks_ || (stop_ != nullptr && stop_->load(std::memory_order_relaxed))) {
                return;
            }
            body_(chunk * kChunk, std::min(count_, (chunk + 1) * kChunk));
        }
    }

  private:
    F& body_;
    const std::int64_t count_;
    const std::int64_t chunks_;
    const std::atomic<bool>* const stop_;
    std::atomic<std::int64_t> next_{0};
};

// As ChunkRun, chunks left undone once the stop flag is set.
template <class F>
void ParallelFor(std::int64_t count, int threads, const std::atomic<bool>* stop, F&& body) {
    using Chunks = ChunkRun<std::remove_reference_t<F>>;
    Chunks chunks(body, count, stop);
    if (threads <= 1 || count < 2 * kChunk) {
        chunks.Work();
        return;
    }
    RunOnPool(chunks, static_cast<int>(std::min<std::int64_t>(threads, count / kChunk)),
              &Chunks::Work);
}

// The hot form with its Bound; unusable (r2 = -1) where the bound leaves
// the doubles.
BlaTable::Hot HotWithBound(const Run& run, double hotFloor, ExpReal largestOffset,
                           ExpReal offsetError, BlaTable::Bound* bound) {
    BlaTable::Hot hot = HotOf(run, hotFloor);
    if (!BoundOf(run, largestOffset, offsetError, bound)) {
        hot.r2 = -1;
    }
    return hot;
}

}  // namespace

BlaTable::BlaTable(const ReferenceOrbit& orbit, ExpReal largestOffset, bool keepCold,
                   double hotFloor, int threads, const std::atomic<bool>* stop,
                   ExpReal offsetError) {
    const auto stopAsked = [stop] {
        return stop != nullptr && stop->load(std::memory_order_relaxed);
    };
    const std::int64_t last = orbit.Last();
    std::vector<Run> below;  // level k - 1
    std::vector<Run> current;
    for (int level = 1;; ++level) {
        const std::int64_t count = (last - 1) >> level;
        if (count < 1) {
            break;
        }
        current.assign(static_cast<std::size_t>(count), Run{});
        hot_.emplace_back(static_cast<std::size_t>(count));
        bound_.emplace_back(static_cast<std::size_t>(count));
        if (keepCold) {
            cold_.emplace_back(static_cast<std::size_t>(count));
        }
        std::vector<Hot>& hot = hot_.back();
        std::vector<Bound>& bound = bound_.back();
        std::vector<Cold>* cold = keepCold ? &cold_.back() : nullptr;
        ParallelFor(count, threads, stop, [&](std::int64_t from, std::int64_t to) {
            for (std::int64_t j = from; j < to; ++j) {
                Run run;
                if (level == 1) {
                    const std::int64_t m = 1 + 2 * j;
                    run = Merge(OneStep(orbit, m), OneStep(orbit, m + 1), largestOffset);
                } else {
                    run = Merge(below[static_cast<std::size_t>(2 * j)],
                                below[static_cast<std::size_t>(2 * j + 1)], largestOffset);
                }
                current[static_cast<std::size_t>(j)] = run;
                hot[static_cast<std::size_t>(j)] = HotWithBound(
                    run, hotFloor, largestOffset, offsetError, &bound[static_cast<std::size_t>(j)]);
                if (cold != nullptr) {
                    (*cold)[static_cast<std::size_t>(j)] = {run.a, run.b, run.r * run.r};
                }
            }
        });
        below.swap(current);
        if (stopAsked()) {
            stopped_ = true;
            return;
        }
    }
    // The prefix runs, one step at a time; radii made non-increasing in e
    // (the doubles' cut-offs aside, they are) for the bisection.
    const std::int64_t end = std::min(last, kLongestPrefix);
    if (end >= 2) {
        prefixHot_.assign(static_cast<std::size_t>(end + 1), Hot{0, 0, 0, 0, -1});
        prefixBound_.assign(static_cast<std::size_t>(end + 1), Bound{});
        if (keepCold) {
            prefixCold_.assign(static_cast<std::size_t>(end + 1), Cold{});
        }
        Run run = OneStep(orbit, 1);
        for (std::int64_t e = 2; e <= end; ++e) {
            if (e % kChunk == 0 && stopAsked()) {
                stopped_ = true;
                return;
            }
            if (e > 2) {
                run = Merge(run, OneStep(orbit, e - 1), largestOffset);
            }
            Hot hot = HotWithBound(run, hotFloor, largestOffset, offsetError,
                                   &prefixBound_[static_cast<std::size_t>(e)]);
            if (e > 2) {
                hot.r2 = std::min(hot.r2, prefixHot_[static_cast<std::size_t>(e - 1)].r2);
            }
            prefixHot_[static_cast<std::size_t>(e)] = hot;
            if (keepCold) {
                prefixCold_[static_cast<std::size_t>(e)] = {run.a, run.b, run.r * run.r};
            }
        }
    }
}

std::size_t BlaTable::Bytes() const {
    std::size_t bytes = prefixHot_.capacity() * sizeof(Hot) +
                        prefixBound_.capacity() * sizeof(Bound) +
                        prefixCold_.capacity() * sizeof(Cold);
    for (const auto& level : hot_) {
        bytes += level.capacity() * (sizeof(Hot) + sizeof(Bound));
    }
    for (const auto& level : cold_) {
        bytes += level.capacity() * sizeof(Cold);
    }
    return bytes;
}

}  // namespace quarvel::deep
