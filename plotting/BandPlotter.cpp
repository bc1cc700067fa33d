#include "plotting/BandPlotter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "plotting/SamplePoint.h"
#include "plotting/WorkerPool.h"

namespace quarvel {

namespace {

// About this many points per band: enough that a band's work dwarfs its
// hand-over, few enough that the first columns are painted soon.
constexpr int kPointsPerBand = 4096;
// Bands per computing thread at least, where the grid has that many
// columns, so that uneven bands still keep every thread busy.
constexpr int kBandsPerThread = 8;
// The least work of a band, counted as points times the limit (the most
// passes they can take): below it, handing the band to another thread costs
// more than it spares.
constexpr long long kLeastBandWork = 1 << 18;
// Bands computed ahead of painting, per computing thread: the memory held.
constexpr int kSlotsPerThread = 4;
// The repeat test runs from this limit on. Below it few points can be
// found repeating before they reach the limit anyway, and the test was
// measured to cost more than it spares (at N = 100 it spares 7% of the
// passes and costs 7%; at N = 200 it spares 25% and gains 6%).
constexpr int kRepeatTestFromLimit = 128;

bool WithinLimit(const Walk& walk) {
    return std::all_of(walk.values.begin(), walk.values.end(),
                       [](Single v) { return std::fabs(v) <= kBandValueLimit; });
}

// One plot's bands: claimed in order by whichever thread is free, computed
// into a ring of slots, painted in order by the calling thread.
class BandJob {
  public:
    // threads: those asked for, or 0 for as many as the grid is worth on
    // this machine.
    BandJob(const Walk& columns, const Walk& rows, Integer N, BandKernel kernel, int threads,
            bool detectCycles)
        : columns_(columns.values),
          rows_(rows.values),
          N_(N),
          kernel_(kernel),
          detectCycles_(detectCycles && N >= kRepeatTestFromLimit) {
        const int columnCount = static_cast<int>(columns_.size());
        const int rowCount = static_cast<int>(rows_.size());
        const bool automatic = threads <= 0;
        if (automatic) {
            threads = AvailableProcessors();
        }
        int perBand = std::max(1, kPointsPerBand / rowCount);
        perBand = std::min(perBand, std::max(1, columnCount / (kBandsPerThread * threads)));
        if (automatic) {
            // A band worth less than its hand-over is made wider: a small
            // grid is one band, computed by the calling thread alone.
            const long long columnWork = static_cast<long long>(rowCount) * N;
            const long long least = (kLeastBandWork + columnWork - 1) / columnWork;
            perBand = static_cast<int>(std::max<long long>(perBand, least));
        }
        perBand = std::min(perBand, columnCount);
        columnsPerBand_ = perBand;
        bands_ = (columnCount + perBand - 1) / perBand;
        threads_ = std::min(threads, bands_);
        pointsPerSlot_ = static_cast<std::size_t>(perBand) * static_cast<std::size_t>(rowCount);
        slots_ = std::min(bands_, kSlotsPerThread * threads_);
        pointsPerSlot_ = static_cast<std::size_t>(perBand) * static_cast<std::size_t>(rowCount);
        outcomes_.resize(pointsPerSlot_ * static_cast<std::size_t>(slots_));
        readyBand_.assign(static_cast<std::size_t>(slots_), -1);

        colours_.resize(static_cast<std::size_t>(rowCount));
        thenForeColor_.resize(static_cast<std::size_t>(rowCount));
        red_.resize(static_cast<std::size_t>(N) + 1);
        for (int n = 0; n <= N; ++n) {
            red_[static_cast<std::size_t>(n)] = RedFor(static_cast<Integer>(n), N);
        }
    }

    // Paints every band in order on the calling thread.
    void Paint(DrawingSurface& surface) {
        for (int band = 0; band < bands_; ++band) {
            AwaitBand(band);
            PaintBand(surface, band);
            {
                std::lock_guard<std::mutex> guard(lock_);
                painted_ = band + 1;
            }
            changed_.notify_all();
        }
    }

    // A helper thread: computes bands until none is left or the plot stops.
    static void Help(void* job) { static_cast<BandJob*>(job)->ComputeWhileAny(); }

    // Claims no more bands (after the last one is painted, or an error).
    void Stop() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            stopped_ = true;
        }
        changed_.notify_all();
    }

    std::uint64_t Passes() const { return passes_.load(); }
    // The threads worth using on this grid (at most one per band).
    int Threads() const { return threads_; }

  private:
    // The next band, when its slot is free: the slot of the band `slots_`
    // before it must have been painted.
    bool ClaimLocked(int& band) {
        if (stopped_ || nextBand_ >= bands_ || nextBand_ >= painted_ + slots_) {
            return false;
        }
        band = nextBand_++;
        return true;
    }

    void ComputeWhileAny() {
        std::unique_lock<std::mutex> guard(lock_);
        for (;;) {
            if (stopped_ || nextBand_ >= bands_) {
                return;
            }
            int band = 0;
            if (ClaimLocked(band)) {
                ComputeClaimed(guard, band);
            } else {
                changed_.wait(guard);
            }
        }
    }

    // Computes a claimed band outside the lock; its slot belongs to this
    // thread until the band is marked ready.
    void ComputeClaimed(std::unique_lock<std::mutex>& guard, int band) {
        guard.unlock();
        const int first = band * columnsPerBand_;
        const int count = std::min(columnsPerBand_, static_cast<int>(columns_.size()) - first);
        const BandInput input{columns_.data() + first, count, rows_.data(),
                              static_cast<int>(rows_.size()), N_};
        const BandWork work = kernel_(input, SlotOf(band), detectCycles_);
        passes_.fetch_add(work.passes);
        guard.lock();
        readyBand_[static_cast<std::size_t>(band % slots_)] = band;
        changed_.notify_all();
    }

    // Returns once `band` is computed, computing others meanwhile.
    void AwaitBand(int band) {
        std::unique_lock<std::mutex> guard(lock_);
        while (readyBand_[static_cast<std::size_t>(band % slots_)] != band) {
            int claimed = 0;
            if (ClaimLocked(claimed)) {
                ComputeClaimed(guard, claimed);
            } else {
                changed_.wait(guard);
            }
        }
    }

    void PaintBand(DrawingSurface& surface, int band) {
        const Integer* outcome = SlotOf(band);
        const int first = band * columnsPerBand_;
        const int last = std::min(first + columnsPerBand_, static_cast<int>(columns_.size()));
        const std::size_t rowCount = rows_.size();
        for (int column = first; column < last; ++column) {
            for (std::size_t row = 0; row < rowCount; ++row, ++outcome) {
                const Integer n = *outcome;
                if (n == kDiscOutcome) {
                    colours_[row] = RGB(0, 0, 0);
                    thenForeColor_[row] = 0;
                } else {
                    colours_[row] = red_[static_cast<std::size_t>(n)];
                    thenForeColor_[row] = n == N_ ? 1 : 0;
                }
            }
            surface.PSetColumn(
                {columns_[static_cast<std::size_t>(column)], rows_, colours_, thenForeColor_});
            surface.ColumnDone();
        }
    }

    Integer* SlotOf(int band) {
        return outcomes_.data() + pointsPerSlot_ * static_cast<std::size_t>(band % slots_);
    }

    const std::vector<Single>& columns_;
    const std::vector<Single>& rows_;
    const Integer N_;
    const BandKernel kernel_;
    const bool detectCycles_;
    int columnsPerBand_ = 1;
    int bands_ = 0;
    int threads_ = 1;
    int slots_ = 1;
    std::size_t pointsPerSlot_ = 0;
    std::vector<Integer> outcomes_;  // slot by slot; a slot is written only by its claimer

    // Painting, on the calling thread only.
    std::vector<Colour> colours_;
    std::vector<std::uint8_t> thenForeColor_;
    std::vector<Colour> red_;  // the colour of each count 0..N

    std::mutex lock_;
    std::condition_variable changed_;  // a band became ready, was painted, or the plot stopped
    int nextBand_ = 0;                 // guarded by lock_, as are the three below
    int painted_ = 0;
    bool stopped_ = false;
    std::vector<int> readyBand_;  // per slot: the band whose outcomes it holds, or -1

    std::atomic<std::uint64_t> passes_{0};
};

}  // namespace

bool BandsCanPlot(const Walk& columns, const Walk& rows, Integer N) {
    return N >= 1 && columns.ending == Walk::Ending::PassedEnd &&
           rows.ending == Walk::Ending::PassedEnd && !columns.values.empty() &&
           !rows.values.empty() && WithinLimit(columns) && WithinLimit(rows);
}

PlotStats PlotBands(DrawingSurface& surface, const Walk& columns, const Walk& rows, Integer N,
                    BandKernel kernel, int threads, bool detectCycles) {
    BandJob job(columns, rows, N, kernel, threads, detectCycles);
    WorkerPool& pool = WorkerPool::Shared();
    // The pool is busy only when a plot runs inside another (or on another
    // thread); this one then computes alone.
    const bool helped = job.Threads() > 1 && pool.TryAcquire();
    // However painting ends, the helpers stop claiming and are waited for
    // before the job they work on goes away.
    struct Finish {
        BandJob& job;
        WorkerPool& pool;
        bool helped;
        ~Finish() {
            job.Stop();
            if (helped) {
                pool.Wait();
                pool.Release();
            }
        }
    };
    {
        Finish finish{job, pool, helped};
        if (helped) {
            pool.Start(job.Threads() - 1, &BandJob::Help, &job);
        }
        job.Paint(surface);
    }
    PlotStats stats;
    stats.threads = helped ? job.Threads() : 1;
    stats.passes = job.Passes();
    return stats;
}

}  // namespace quarvel
