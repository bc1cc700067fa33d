#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "plotting/BandPlotter.h"
#include "plotting/BandRun.h"
#include "plotting/PointColour.h"

namespace quarvel {

namespace {

using namespace bands;

// Bands computed ahead of painting, per computing thread: the memory held.
constexpr int kSlotsPerThread = 4;

// How a grid is cut into bands of whole columns, and how many threads take
// part.
struct BandLayout {
    int columnsPerBand = 1;
    int bands = 0;
    int threads = 1;

    // threads: those asked for, or 0 for as many as the grid is worth on
    // this machine.
    BandLayout(int columnCount, int rowCount, Integer N, int asked) {
        const bool automatic = asked <= 0;
        const int wanted = automatic ? AvailableProcessors() : asked;
        int perBand = std::max(1, kPointsPerBand / rowCount);
        perBand = std::min(perBand, std::max(1, columnCount / (kBandsPerThread * wanted)));
        if (automatic) {
            // A band worth less than its hand-over is made wider: a small
            // grid is one band, computed by the calling thread alone.
            const long long columnWork = static_cast<long long>(rowCount) * N;
            const long long least = (kLeastBandWork + columnWork - 1) / columnWork;
            perBand = static_cast<int>(std::max<long long>(perBand, least));
        }
        columnsPerBand = std::min(perBand, columnCount);
        bands = (columnCount + columnsPerBand - 1) / columnsPerBand;
        threads = std::min(wanted, bands);
    }

    int First(int band) const { return band * columnsPerBand; }
    int Count(int band, int columnCount) const {
        return std::min(columnsPerBand, columnCount - First(band));
    }
};

// One plot's bands for a surface that keeps every call: claimed in order
// by whichever thread is free, computed into a ring of slots, painted in
// order by the calling thread. A thread sleeps only when it has nothing to
// do (the painter waiting for its next band, a helper for a free slot) and
// is woken only for that.
class OrderedBands {
  public:
    OrderedBands(const Walk& columns, const Walk& rows, Integer N, const BandSettings& settings)
        : columns_(columns.values),
          rows_(rows.values),
          N_(N),
          kernel_(settings.kernel),
          detectCycles_(settings.detectCycles && N >= kRepeatTestFromLimit),
          progress_(settings.progress),
          layout_(static_cast<int>(columns_.size()), static_cast<int>(rows_.size()), N,
                  settings.threads),
          paints_(N) {
        slots_ = std::min(layout_.bands, kSlotsPerThread * layout_.threads);
        pointsPerSlot_ = static_cast<std::size_t>(layout_.columnsPerBand) *
                         static_cast<std::size_t>(rows_.size());
        outcomes_.resize(pointsPerSlot_ * static_cast<std::size_t>(slots_));
        readyBand_.assign(static_cast<std::size_t>(slots_), -1);
        colours_.resize(rows_.size());
        thenForeColor_.resize(rows_.size());
    }

    int Threads() const { return layout_.threads; }
    std::uint64_t Passes() const { return passes_.load(); }

    // Paints every band in order on the calling thread.
    void Paint() {
        for (int band = 0; band < layout_.bands; ++band) {
            if (StopAsked(progress_) || !AwaitBand(band)) {
                return;
            }
            PaintBand(band);
            std::lock_guard<std::mutex> guard(lock_);
            painted_ = band + 1;
            if (helpersWaiting_ > 0) {
                slotFreed_.notify_all();
            }
        }
    }

    void SetSurface(DrawingSurface& surface) { surface_ = &surface; }

    // A helper thread: computes bands until none is left or the plot stops.
    static void Help(void* job) { static_cast<OrderedBands*>(job)->ComputeWhileAny(); }

    // Claims no more bands (after the last one is painted, or an error).
    void Stop() {
        std::lock_guard<std::mutex> guard(lock_);
        stopped_ = true;
        slotFreed_.notify_all();
        bandReady_.notify_all();
    }

  private:
    // The next band, when its slot is free: the slot of the band `slots_`
    // before it must have been painted.
    bool ClaimLocked(int& band) {
        if (stopped_ || nextBand_ >= layout_.bands || nextBand_ >= painted_ + slots_) {
            return false;
        }
        band = nextBand_++;
        return true;
    }

    void ComputeWhileAny() {
        std::unique_lock<std::mutex> guard(lock_);
        while (!stopped_ && nextBand_ < layout_.bands) {
            int band = 0;
            if (ClaimLocked(band)) {
                ComputeClaimed(guard, band);
            } else {
                ++helpersWaiting_;
                slotFreed_.wait(guard);
                --helpersWaiting_;
            }
        }
    }

    // Computes a claimed band outside the lock; its slot belongs to this
    // thread until the band is marked ready.
    void ComputeClaimed(std::unique_lock<std::mutex>& guard, int band) {
        guard.unlock();
        const int first = layout_.First(band);
        BandInput input{columns_.data() + first,
                        layout_.Count(band, static_cast<int>(columns_.size())), rows_.data(),
                        static_cast<int>(rows_.size()), N_};
        input.stop = StopFlag(progress_);
        const BandWork work = kernel_(input, SlotOf(band), detectCycles_);
        passes_.fetch_add(work.passes);
        guard.lock();
        if (work.stopped) {
            // Its outcomes are incomplete: the band is never painted, and
            // the plot ends here.
            stopped_ = true;
            slotFreed_.notify_all();
            bandReady_.notify_all();
            return;
        }
        readyBand_[static_cast<std::size_t>(band % slots_)] = band;
        if (band == awaited_) {
            bandReady_.notify_one();
        }
    }

    // Returns once `band` is computed, computing others meanwhile; false
    // when the plot stopped first.
    bool AwaitBand(int band) {
        std::unique_lock<std::mutex> guard(lock_);
        while (readyBand_[static_cast<std::size_t>(band % slots_)] != band) {
            if (stopped_ || StopAsked(progress_)) {
                return false;
            }
            int claimed = 0;
            if (ClaimLocked(claimed)) {
                ComputeClaimed(guard, claimed);
            } else {
                awaited_ = band;
                bandReady_.wait(guard);
                awaited_ = -1;
            }
        }
        return true;
    }

    void PaintBand(int band) {
        const Integer* outcome = SlotOf(band);
        const int first = layout_.First(band);
        const int last = first + layout_.Count(band, static_cast<int>(columns_.size()));
        const std::size_t rowCount = rows_.size();
        for (int column = first; column < last; ++column) {
            for (std::size_t row = 0; row < rowCount; ++row, ++outcome) {
                const PointPaint& paint = paints_[*outcome];
                colours_[row] = paint.colour;
                thenForeColor_[row] = paint.thenForeColor ? 1 : 0;
            }
            surface_->PSetColumn(
                {columns_[static_cast<std::size_t>(column)], rows_, colours_, thenForeColor_});
            surface_->ColumnDone();
            CountColumns(progress_, 1);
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
    PlotProgress* const progress_;
    const BandLayout layout_;
    const PaintTable paints_;
    int slots_ = 1;
    std::size_t pointsPerSlot_ = 0;
    std::vector<Integer> outcomes_;  // slot by slot; a slot is written only by its claimer

    // Painting, on the calling thread only.
    DrawingSurface* surface_ = nullptr;
    std::vector<Colour> colours_;
    std::vector<std::uint8_t> thenForeColor_;

    std::mutex lock_;
    std::condition_variable bandReady_;  // the band the painter awaits is ready, or a stop
    std::condition_variable slotFreed_;  // a band was painted, or a stop
    int nextBand_ = 0;                   // guarded by lock_, as are the five below
    int painted_ = 0;
    int awaited_ = -1;  // the band the painter sleeps for, or -1
    int helpersWaiting_ = 0;
    bool stopped_ = false;
    std::vector<int> readyBand_;  // per slot: the band whose outcomes it holds, or -1

    std::atomic<std::uint64_t> passes_{0};
};

}  // namespace

bool BandsCanPlot(const Walk& columns, const Walk& rows, Integer N) {
    return N >= 1 && !columns.values.empty() && !rows.values.empty() &&
           PlotCannotFail(columns, rows, N);
}

PlotStats PlotBands(DrawingSurface& surface, const Walk& columns, const Walk& rows, Integer N,
                    const BandSettings& settings) {
    OrderedBands job(columns, rows, N, settings);
    job.SetSurface(surface);
    PlotStats stats;
    stats.threads = RunOnPool(job, job.Threads(), &OrderedBands::Paint);
    stats.passes = job.Passes();
    return stats;
}

}  // namespace quarvel
