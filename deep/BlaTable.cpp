#include "deep/BlaTable.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <type_traits>

#include "deep/EscapeTest.h"
#include "runtime/core/WorkerPool.h"

namespace quarvel::deep {

namespace {

struct Run {
    ExpComplex a, b;
    ExpReal r;  // the radius itself while merging
};

// One step at m: d -> 2 Z_m d + dc, valid while |d|^2 is below eps |2 Z_m d|
// and the pixel cannot have left the disc of radius 2.
Run OneStep(const ReferenceOrbit& orbit, std::int64_t m) {
    const ExpComplex z = orbit.At(m);
    const ExpComplex a{z.re, z.im, z.e + 1};
    const ExpReal size = a.Abs();
    ExpReal r = size * ExpReal::From(BlaTable::kEpsilon);
    r = Min(r, ExpReal::From(RunRoom(z.Abs().ToDouble())));
    return {a, ExpComplex::From(1, 0), r};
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
    return z;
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

}  // namespace

BlaTable::BlaTable(const ReferenceOrbit& orbit, ExpReal largestOffset, bool keepCold,
                   double hotFloor, int threads, const std::atomic<bool>* stop) {
    const auto stopAsked = [stop] { return stop != nullptr && stop->load(std::memory_order_relaxed); };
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
        if (keepCold) {
            cold_.emplace_back(static_cast<std::size_t>(count));
        }
        std::vector<Hot>& hot = hot_.back();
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
                hot[static_cast<std::size_t>(j)] = HotOf(run, hotFloor);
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
            Hot hot = HotOf(run, hotFloor);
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
    std::size_t bytes = prefixHot_.capacity() * sizeof(Hot) + prefixCold_.capacity() * sizeof(Cold);
    for (const auto& level : hot_) {
        bytes += level.capacity() * sizeof(Hot);
    }
    for (const auto& level : cold_) {
        bytes += level.capacity() * sizeof(Cold);
    }
    return bytes;
}

}  // namespace quarvel::deep
