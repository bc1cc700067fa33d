#include "deep/DeepEngine.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <vector>

#include "colour/Outcomes.h"

#include "deep/BlaTable.h"
#include "deep/DoubleDoubleLoop.h"
#include "deep/PixelLanes.h"
#include "deep/PixelLoop.h"
#include "deep/PixelRecompute.h"
#include "deep/ReferenceOrbit.h"
#include "deep/RestartTrap.h"
#include "deep/SecondReference.h"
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
        1,
        std::min<std::int64_t>(static_cast<std::int64_t>(scene.limit) - 1, options.longestOrbit));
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
    const std::size_t pixels =
        static_cast<std::size_t>(scene.width) * static_cast<std::size_t>(scene.height);
    if (counts.size() != pixels) {
        throw DeepSceneError("the counts array does not have width x height elements");
    }
    stats_ = DeepStats{};
    stats_.threads = ThreadsFor(options);
    const std::int64_t last = LastStored(scene, options);
    ExpComplex shift;  // the orbit's point -> this view's centre
    const std::int64_t before = orbit_ != nullptr ? orbit_->Last() : -1;
    if (!PrepareOrbit(view, last, stop, &shift)) {
        return DeepOutcome::Stopped;
    }
    const bool extended = view.spacing.e < kPlainSpacingExponent;
    const bool orbitGrew = !stats_.orbitReused || orbit_->Last() != before;
    if (!PrepareTables(view, LargestOffset(view) + shift.Abs(), extended, orbitGrew, stop)) {
        return DeepOutcome::Stopped;
    }
    return CountPixels(view, shift, extended, counts, stop, options);
}

// The orbit of the centre, or the kept one where it serves: enough
// precision, and a centre within a few extents (its offset then stays
// small beside the pixels' own). False when stopped.
bool DeepEngine::PrepareOrbit(const DeepView& view, std::int64_t last,
                              const std::atomic<bool>* stop, ExpComplex* shift) {
    const auto start = Clock::now();
    bool reuse = false;
    if (orbit_ != nullptr && orbit_->Bits() >= view.bits) {
        MpReal dr(orbit_->Bits()), di(orbit_->Bits());
        mpfr_sub(dr.get(), view.re.get(), orbit_->Re().get(), MPFR_RNDN);
        mpfr_sub(di.get(), view.im.get(), orbit_->Im().get(), MPFR_RNDN);
        *shift = ToExpComplex(dr.get(), di.get());
        reuse = shift->Abs() < view.extent * ExpReal::From(2.0);
        // An orbit that much more precise than needed is slower to extend
        // than a new one is to compute; a zoom's is made long enough at once.
        reuse = reuse && (shared_ || orbit_->Bits() <= 2 * view.bits + 64);
    }
    if (!reuse) {
        orbit_ = std::make_unique<ReferenceOrbit>(view.re, view.im);
        *shift = ExpComplex{};
        table_.reset();
        shared_ = false;
    }
    if (shared_) {
        table_.reset();  // each frame of a zoom builds its own
    }
    if (!orbit_->ExtendTo(last, ReturnScale(view), stop)) {
        return false;
    }
    stats_.orbitReused = reuse;
    stats_.orbitSeconds = SecondsSince(start);
    stats_.bits = orbit_->Bits();
    stats_.orbitLength = orbit_->Last() + 1;
    stats_.orbitBytes = orbit_->Bytes();
    return true;
}

// The tables depend on the orbit and on the largest |dc|: the kept ones
// serve where neither changed much. False when stopped.
bool DeepEngine::PrepareTables(const DeepView& view, ExpReal offset, bool extended, bool orbitGrew,
                               const std::atomic<bool>* stop) {
    const auto start = Clock::now();
    const bool tableServes = table_ != nullptr && !orbitGrew && !(tableOffset_ < offset) &&
                             (tableCold_ || !extended) &&
                             !(offset * ExpReal::From(4.0) < tableOffset_);
    if (!tableServes) {
        table_.reset();
        // A little room, so that small pans keep the tables.
        const ExpReal room = offset * ExpReal::From(1.5);
        table_ =
            std::make_unique<BlaTable>(*orbit_, room, extended, extended ? kExtendedBelow : 0.0,
                                       stats_.threads, stop, OffsetError(view, room));
        if (table_->Stopped()) {
            table_.reset();  // half built: the next render builds it again
            return false;
        }
        tableOffset_ = room;
        tableCold_ = extended;
    }
    stats_.tableSeconds = SecondsSince(start);
    stats_.tableBytes = table_->Bytes();
    stats_.tableLevels = table_->Levels();
    stats_.extended = extended;
    return true;
}

namespace {

// The pixels of one render, handed out in pieces of a row (a row may hold
// a line of pixels that never escape, the real axis through the needle,
// and take far longer than the rest), each reported with its row once the
// row is complete.
class PixelPieces {
  public:
    PixelPieces(const DeepView& view, const PixelPlan& plan, const ExpComplex& shift,
                std::span<std::int32_t> counts, const std::atomic<bool>* stop,
                const DeepOptions& options, bool lanes, DoubleDoubleLoop* finer,
                SecondReference& second)
        : view_(view),
          plan_(plan),
          shift_(shift),
          counts_(counts),
          stop_(stop),
          options_(options),
          lanes_(lanes),
          finer_(finer),
          second_(second),
          width_(view.scene.width),
          limit_(view.scene.limit),
          piecesPerRow_((width_ + kPiece - 1) / kPiece),
          pieces_(piecesPerRow_ * view.scene.height),
          piecesLeft_(options.rowDone ? static_cast<std::size_t>(view.scene.height) : 0) {
        for (std::atomic<int>& left : piecesLeft_) {
            left.store(static_cast<int>(piecesPerRow_), std::memory_order_relaxed);
        }
    }

    std::int64_t Pieces() const { return pieces_; }
    std::atomic<std::int64_t>& Next() { return next_; }
    bool Stopped() const { return stopped_.load(); }
    std::int64_t Recomputed() const { return recomputed_.load(); }
    std::int64_t Second() const { return againstSecond_.load(); }
    std::int64_t Direct() const { return direct_.load(); }
    double RecomputeSeconds() const { return 1e-9 * static_cast<double>(recomputeNanos_.load()); }

    // One thread's share, with its own buffer of offsets.
    void Work(std::vector<ExpComplex>& offsets) {
        bool inLanes = true;
        int piecesAlone = 0;
        for (;;) {
            const std::int64_t piece = next_.fetch_add(1, std::memory_order_relaxed);
            if (piece >= pieces_ || stopped_.load(std::memory_order_relaxed)) {
                return;
            }
            const int j = static_cast<int>(piece / piecesPerRow_);
            const int from = static_cast<int>(piece % piecesPerRow_) * kPiece;
            const int to = std::min(from + kPiece, width_);
            // The lanes where plain steps dominate; the one-pixel loop where
            // runs do, trying the lanes again now and then (both give the
            // same counts).
            const bool tryLanes = lanes_ && (inLanes || ++piecesAlone % kPiecesBetweenTries == 0);
            const bool done = tryLanes ? CountInLanes(offsets, j, from, to, &inLanes)
                                       : CountOneByOne(j, from, to);
            if (!done || !Recompute(j, from, to)) {
                stopped_.store(true, std::memory_order_relaxed);
                return;
            }
            PieceDone(j);
        }
    }

  private:
    std::int32_t* Row(int j) { return counts_.data() + static_cast<std::size_t>(j) * width_; }

    bool CountInLanes(std::vector<ExpComplex>& offsets, int j, int from, int to, bool* inLanes) {
        for (int i = from; i < to; ++i) {
            offsets[static_cast<std::size_t>(i - from)] = PixelOffset(view_, i, j) + shift_;
        }
        double runShare = 0;
        if (!PixelCountsInLanes(plan_, offsets.data(), to - from, Row(j) + from, limit_, stop_,
                                &runShare)) {
            return false;
        }
        *inLanes = runShare < kMostRunShareInLanes;
        return true;
    }

    bool CountOneByOne(int j, int from, int to) {
        std::int32_t* row = Row(j);
        for (int i = from; i < to; ++i) {
            const std::int64_t count =
                PixelCount(plan_, PixelOffset(view_, i, j) + shift_, limit_, stop_);
            if (count == kStoppedPixel) {
                return false;
            }
            row[i] = static_cast<std::int32_t>(count);
        }
        return true;
    }

    // The pixels of the piece the loop could not decide: those on the real
    // axis that never escape, the others in double-double
    // against the same reference (views within the doubles), those it
    // cannot decide against a second reference, and those it cannot decide
    // either iterated again at the precision that decides them.
    bool Recompute(int j, int from, int to) {
        std::int32_t* row = Row(j);
        for (int i = from; i < to; ++i) {
            if (row[i] != kUndecidedPixel) {
                continue;
            }
            const auto start = Clock::now();
            std::int64_t count = kUndecidedPixel;
            if (OnBoundedRealSegment(view_, i, j)) {
                count = kCountNeverEscaped;
            } else if (finer_ != nullptr) {
                count = finer_->Count(i, j, stop_);
            }
            if (count == kUndecidedPixel) {
                againstSecond_.fetch_add(1, std::memory_order_relaxed);
                count = second_.Count(i, j, stop_);
            }
            if (count == kUndecidedPixel) {
                direct_.fetch_add(1, std::memory_order_relaxed);
                count = RecomputedCount(view_, i, j, limit_, stop_);
            }
            recomputeNanos_.fetch_add(
                std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count(),
                std::memory_order_relaxed);
            recomputed_.fetch_add(1, std::memory_order_relaxed);
            if (count == kStoppedPixel) {
                return false;
            }
            row[i] = static_cast<std::int32_t>(count);
        }
        return true;
    }

    // The last piece of a row done reports the row.
    void PieceDone(int j) {
        if (!piecesLeft_.empty() &&
            piecesLeft_[static_cast<std::size_t>(j)].fetch_sub(1, std::memory_order_acq_rel) == 1) {
            options_.rowDone(j);
        }
    }

    const DeepView& view_;
    const PixelPlan& plan_;
    const ExpComplex shift_;
    std::span<std::int32_t> counts_;
    const std::atomic<bool>* const stop_;
    const DeepOptions& options_;
    const bool lanes_;
    DoubleDoubleLoop* const finer_;
    SecondReference& second_;
    const int width_;
    const std::int64_t limit_;
    const std::int64_t piecesPerRow_;
    const std::int64_t pieces_;
    std::atomic<std::int64_t> next_{0};
    std::atomic<bool> stopped_{false};
    std::atomic<std::int64_t> recomputed_{0};
    std::atomic<std::int64_t> againstSecond_{0};
    std::atomic<std::int64_t> direct_{0};
    std::atomic<std::int64_t> recomputeNanos_{0};
    // Per row, its pieces not yet done.
    std::vector<std::atomic<int>> piecesLeft_;
};

}  // namespace

DeepOutcome DeepEngine::CountPixels(const DeepView& view, const ExpComplex& shift, bool extended,
                                    std::span<std::int32_t> counts, const std::atomic<bool>* stop,
                                    const DeepOptions& options) {
    const auto start = Clock::now();
    PixelPlan plan;
    plan.orbit = orbit_.get();
    plan.table = table_.get();
    plan.extendedBelow = extended ? kExtendedBelow : 0.0;
    plan.useBla = options.useBla;
    // Beyond each offset's own rounding: the shift's and the centre's.
    plan.dcError = OffsetError(view, shift.Abs()).ToDouble();
    plan.trap = options.trap;
    TrapSetup trap;
    if (options.trap) {
        trap.Prepare(plan, view, shift.Abs());
    }
    // Views within the doubles run in lanes; deeper ones pixel by pixel.
    const bool lanes = !extended && options.lanes;
    SecondReference second(view, plan.extendedBelow, options.useBla, options.longestOrbit);
    DoubleDoubleLoop finer(view, *orbit_);
    PixelPieces pieces(view, plan, shift, counts, stop, options, lanes, extended ? nullptr : &finer,
                       second);
    auto work = [&](std::vector<ExpComplex>& offsets) { pieces.Work(offsets); };
    const int threads = static_cast<int>(
        std::max<std::int64_t>(1, std::min<std::int64_t>(stats_.threads, pieces.Pieces())));
    PixelRun<decltype(work)> run(work, pieces.Next(), pieces.Pieces(), threads,
                                 lanes ? static_cast<std::size_t>(kPiece) : 0);
    stats_.threads = RunOnPool(run, threads, &PixelRun<decltype(work)>::Work);
    stats_.pixelSeconds = SecondsSince(start);
    stats_.recomputed = pieces.Recomputed();
    stats_.recomputedSecond = pieces.Second();
    stats_.recomputedDirectly = pieces.Direct();
    stats_.recomputeSeconds = pieces.RecomputeSeconds();
    if (pieces.Stopped() || (stop != nullptr && stop->load())) {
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
