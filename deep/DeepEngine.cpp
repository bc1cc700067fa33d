#include "deep/DeepEngine.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <vector>

#include "colour/Outcomes.h"

#include "deep/BlaTable.h"
#include "deep/PixelLanes.h"
#include "deep/PixelLoop.h"
#include "deep/ReferenceOrbit.h"
#include "deep/RestartTrap.h"
#include "runtime/core/WorkerPool.h"

namespace quarvel::deep {

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int ThreadsFor(const DeepOptions& options) {
    return options.threads > 0 ? options.threads : AvailableProcessors();
}

// The pixel loop of one render on the program's worker pool: each thread
// that takes part runs `work` with a buffer of its own, all made before any
// thread starts, as a pool thread must not throw. Stop ends the handing out
// of pieces, never the render.
template <class Loop>
class PixelRun {
  public:
    PixelRun(Loop& work, std::atomic<std::int64_t>& nextPiece, std::int64_t pieces, int threads,
             std::size_t buffer)
        : work_(work),
          nextPiece_(nextPiece),
          pieces_(pieces),
          buffers_(static_cast<std::size_t>(threads), std::vector<ExpComplex>(buffer)) {}

    static void Help(void* run) { static_cast<PixelRun*>(run)->Work(); }
    void Stop() { nextPiece_.store(pieces_, std::memory_order_relaxed); }
    void Work() {
        const int mine = next_.fetch_add(1, std::memory_order_relaxed);
        work_(buffers_[static_cast<std::size_t>(mine)]);
    }

  private:
    Loop& work_;
    std::atomic<std::int64_t>& nextPiece_;
    const std::int64_t pieces_;
    std::vector<std::vector<ExpComplex>> buffers_;
    std::atomic<int> next_{0};
};

// Above this share of rounds with approximated runs the lanes are slower
// than the one-pixel loop (measured on the minibrots at 1e-50 and 1e-10);
// a thread that left them tries them again after this many pieces.
constexpr double kMostRunShareInLanes = 0.3;
constexpr int kPiecesBetweenTries = 64;
// Pixels of a row handed out at once.
constexpr int kPiece = 64;

// Views whose pixel spacing is above this keep every difference in
// doubles.
constexpr int kPlainSpacingExponent = -900;

// The last orbit index a render needs: at least Z_1, which the first step
// reads even at limit 1.
std::int64_t LastStored(const DeepScene& scene, const DeepOptions& options) {
    return std::max<std::int64_t>(
        1, std::min<std::int64_t>(static_cast<std::int64_t>(scene.limit) - 1,
                                  options.longestOrbit));
}

// A pixel's difference from the orbit is about |dZ/dC| times its offset, at
// least half a spacing: restarting at an orbit's end that is 2^-30 times
// that near to 0 loses nothing.
ExpReal ReturnScale(const DeepView& view) {
    return view.spacing * ExpReal::From(0x1p-31);
}

}  // namespace

DeepEngine::DeepEngine() = default;
DeepEngine::~DeepEngine() = default;

bool DeepEngine::ShareOrbitFor(const DeepScene& deepest, const std::atomic<bool>* stop,
                               const DeepOptions& options) {
    const DeepView view = ParseDeepScene(deepest);
    orbit_ = std::make_unique<ReferenceOrbit>(view.re, view.im);
    table_.reset();
    // The smallest scale of the zoom: a shallower frame's larger one finds
    // the orbit already ended where it would end it, or later.
    shared_ = orbit_->ExtendTo(LastStored(deepest, options), ReturnScale(view), stop);
    if (!shared_) {
        orbit_.reset();
    }
    return shared_;
}

DeepOutcome DeepEngine::Render(const DeepScene& scene, std::span<std::int32_t> counts,
                               const std::atomic<bool>* stop, const DeepOptions& options) {
    const DeepView view = ParseDeepScene(scene);
    const std::size_t pixels = static_cast<std::size_t>(scene.width) *
                               static_cast<std::size_t>(scene.height);
    if (counts.size() != pixels) {
        throw DeepSceneError("the counts array does not have width x height elements");
    }
    stats_ = DeepStats{};
    stats_.threads = ThreadsFor(options);
    const std::int64_t last = LastStored(scene, options);

    // The orbit of the centre, or the kept one where it serves: enough
    // precision, and a centre within a few extents (its offset then stays
    // small beside the pixels' own).
    auto start = Clock::now();
    ExpComplex shift;  // kept reference -> this view's centre
    bool reuse = false;
    if (orbit_ != nullptr && orbit_->Bits() >= view.bits) {
        MpReal dr(orbit_->Bits()), di(orbit_->Bits());
        mpfr_sub(dr.get(), view.re.get(), orbit_->Re().get(), MPFR_RNDN);
        mpfr_sub(di.get(), view.im.get(), orbit_->Im().get(), MPFR_RNDN);
        shift = ToExpComplex(dr.get(), di.get());
        reuse = shift.Abs() < view.extent * ExpReal::From(2.0);
        // An orbit that much more precise than needed is slower to extend
        // than a new one is to compute; a zoom's is made long enough at once.
        reuse = reuse && (shared_ || orbit_->Bits() <= 2 * view.bits + 64);
    }
    if (!reuse) {
        orbit_ = std::make_unique<ReferenceOrbit>(view.re, view.im);
        shift = ExpComplex{};
        table_.reset();
        shared_ = false;
    }
    if (shared_) {
        table_.reset();
    }
    const std::int64_t before = orbit_->Last();
    if (!orbit_->ExtendTo(last, ReturnScale(view), stop)) {
        return DeepOutcome::Stopped;
    }
    stats_.orbitReused = reuse;
    stats_.orbitSeconds = SecondsSince(start);
    stats_.bits = orbit_->Bits();
    stats_.orbitLength = orbit_->Last() + 1;
    stats_.orbitBytes = orbit_->Bytes();

    // The tables depend on the orbit and on the largest |dc|.
    start = Clock::now();
    const ExpReal offset = LargestOffset(view) + shift.Abs();
    const bool extended = view.spacing.e < kPlainSpacingExponent;
    const bool tableServes = table_ != nullptr && orbit_->Last() == before &&
                             !(tableOffset_ < offset) && (tableCold_ || !extended) &&
                             !(offset * ExpReal::From(4.0) < tableOffset_);
    if (!tableServes) {
        table_.reset();
        // A little room, so that small pans keep the tables.
        const ExpReal room = offset * ExpReal::From(1.5);
        table_ = std::make_unique<BlaTable>(*orbit_, room, extended,
                                            extended ? kExtendedBelow : 0.0, stats_.threads, stop);
        if (table_->Stopped()) {
            table_.reset();  // half built: the next render builds it again
            return DeepOutcome::Stopped;
        }
        tableOffset_ = room;
        tableCold_ = extended;
    }
    stats_.tableSeconds = SecondsSince(start);
    stats_.tableBytes = table_->Bytes();
    stats_.tableLevels = table_->Levels();
    stats_.extended = extended;

    start = Clock::now();
    PixelPlan plan;
    plan.orbit = orbit_.get();
    plan.table = table_.get();
    plan.extendedBelow = extended ? kExtendedBelow : 0.0;
    plan.useBla = options.useBla;
    TrapSetup trap;
    if (options.trap) {
        trap.Prepare(plan, view, shift.Abs());
    }
    const std::int64_t limit = scene.limit;
    // Work is handed out in pieces of a row: a row may hold a line of
    // pixels that never escape (the real axis through the needle) and take
    // far longer than the rest.
    const std::int64_t piecesPerRow = (scene.width + kPiece - 1) / kPiece;
    const std::int64_t pieces = piecesPerRow * scene.height;
    std::atomic<std::int64_t> nextPiece{0};
    std::atomic<bool> stopped{false};
    // Per row, its pieces not yet done: the last one done reports the row.
    std::vector<std::atomic<int>> piecesLeft(options.rowDone ? static_cast<std::size_t>(scene.height)
                                                             : 0);
    for (std::atomic<int>& left : piecesLeft) {
        left.store(static_cast<int>(piecesPerRow), std::memory_order_relaxed);
    }
    const auto pieceDone = [&](int j) {
        if (!piecesLeft.empty() &&
            piecesLeft[static_cast<std::size_t>(j)].fetch_sub(1, std::memory_order_acq_rel) == 1) {
            options.rowDone(j);
        }
    };
    // Views within the doubles run in lanes; deeper ones pixel by pixel.
    const bool lanes = !extended && options.lanes;
    auto work = [&](std::vector<ExpComplex>& offsets) {
        bool inLanes = true;
        int piecesAlone = 0;
        for (;;) {
            const std::int64_t piece = nextPiece.fetch_add(1, std::memory_order_relaxed);
            if (piece >= pieces || stopped.load(std::memory_order_relaxed)) {
                return;
            }
            const int j = static_cast<int>(piece / piecesPerRow);
            const int from = static_cast<int>(piece % piecesPerRow) * kPiece;
            const int to = std::min(from + kPiece, scene.width);
            std::int32_t* row = counts.data() + static_cast<std::size_t>(j) * scene.width;
            // The lanes where plain steps dominate; the one-pixel loop where
            // runs do, trying the lanes again now and then (both give the
            // same counts).
            if (lanes && (inLanes || ++piecesAlone % kPiecesBetweenTries == 0)) {
                for (int i = from; i < to; ++i) {
                    offsets[static_cast<std::size_t>(i - from)] = PixelOffset(view, i, j) + shift;
                }
                double runShare = 0;
                if (!PixelCountsInLanes(plan, offsets.data(), to - from, row + from, limit, stop,
                                        &runShare)) {
                    stopped.store(true, std::memory_order_relaxed);
                    return;
                }
                inLanes = runShare < kMostRunShareInLanes;
                pieceDone(j);
                continue;
            }
            for (int i = from; i < to; ++i) {
                const ExpComplex dc = PixelOffset(view, i, j) + shift;
                const std::int64_t count = PixelCount(plan, dc, limit, stop);
                if (count == kStoppedPixel) {
                    stopped.store(true, std::memory_order_relaxed);
                    return;
                }
                row[i] = static_cast<std::int32_t>(count);
            }
            pieceDone(j);
        }
    };
    const int threads = static_cast<int>(std::max<std::int64_t>(1, std::min<std::int64_t>(stats_.threads, pieces)));
    PixelRun<decltype(work)> run(work, nextPiece, pieces, threads,
                                 lanes ? static_cast<std::size_t>(kPiece) : 0);
    stats_.threads = RunOnPool(run, threads, &PixelRun<decltype(work)>::Work);
    stats_.pixelSeconds = SecondsSince(start);
    if (stopped.load() || (stop != nullptr && stop->load())) {
        return DeepOutcome::Stopped;
    }
    return DeepOutcome::Done;
}

DeepOutcome DeepEngine::Render(const DeepScene& scene, Outcomes& outcomes,
                               const std::atomic<bool>* stop, const DeepOptions& options) {
    if (outcomes.Width() != scene.width || outcomes.Height() != scene.height ||
        outcomes.Limit() != scene.limit) {
        throw std::invalid_argument("outcomes of another size or limit than the scene's");
    }
    return Render(scene, outcomes.Counts(), stop, options);
}

}  // namespace quarvel::deep
