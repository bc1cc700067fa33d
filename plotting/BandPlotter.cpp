#include "plotting/BandPlotter.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <span>
#include <vector>

#include "plotting/PointColour.h"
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
// The most work of a tile of the visible points, counted the same way: a
// few milliseconds, so that the picture grows on the screen many times a
// second at any limit, even on one thread.
constexpr long long kMostTileWork = 1 << 23;
// Bands computed ahead of painting, per computing thread: the memory held.
constexpr int kSlotsPerThread = 4;
// The repeat test runs from this limit on. Below it few points can be
// found repeating before they reach the limit anyway, and the test was
// measured to cost more than it spares (at N = 100 it spares 7% of the
// passes and costs 7%; at N = 200 it spares 25% and gains 6%).
constexpr int kRepeatTestFromLimit = 128;

bool StopAsked(const PlotProgress* progress) {
    return progress != nullptr && progress->stop.load(std::memory_order_relaxed);
}

const std::atomic<bool>* StopFlag(const PlotProgress* progress) {
    return progress != nullptr ? &progress->stop : nullptr;
}

void CountColumns(PlotProgress* progress, int columns) {
    if (progress != nullptr) {
        progress->columnsDone.fetch_add(columns, std::memory_order_relaxed);
    }
}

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

// Runs job.Work() on the calling thread and on the pool's helpers, and
// waits for the helpers before it returns, however the calling thread's
// part ends. The pool is busy only when a plot runs inside another (or on
// another thread); this one then computes alone.
template <class Job>
int RunOnPool(Job& job, int threads, void (Job::*callerPart)()) {
    WorkerPool& pool = WorkerPool::Shared();
    const bool helped = threads > 1 && pool.TryAcquire();
    struct Finish {
        Job& job;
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
            pool.Start(threads - 1, &Job::Help, &job);
        }
        (job.*callerPart)();
    }
    return helped ? threads : 1;
}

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

// How the visible grid is cut into tiles: strips of whole columns, each cut
// into blocks of rows. Different threads then write different rows of a
// strip, never pixels that share a cache line across a narrow band's edge,
// and a tile's writes stay within a few pages of the image.
struct TileLayout {
    int columnsPerStrip = 1;
    int rowsPerTile = 1;
    int strips = 0;
    int tilesPerStrip = 0;
    int tiles = 0;
    int threads = 1;

    // threads: those asked for, or 0 for as many as the grid is worth on
    // this machine.
    TileLayout(int columnCount, int rowCount, Integer N, int asked) {
        const bool automatic = asked <= 0;
        const int wanted = automatic ? AvailableProcessors() : asked;
        const long long points = static_cast<long long>(columnCount) * rowCount;
        long long perTile = std::min<long long>(
            kPointsPerBand, std::max<long long>(1, points / (kBandsPerThread * wanted)));
        if (automatic) {
            // A tile worth less than its hand-over is made larger: a small
            // grid is one tile, computed by the calling thread alone.
            perTile = std::max<long long>(perTile, (kLeastBandWork + N - 1) / N);
        }
        perTile = std::min<long long>(
            perTile, std::max<long long>(1, kMostTileWork / std::max<Integer>(N, 1)));
        rowsPerTile = static_cast<int>(std::min<long long>({rowCount, kTileRows, perTile}));
        columnsPerStrip =
            static_cast<int>(std::clamp<long long>(perTile / rowsPerTile, 1, columnCount));
        if (columnsPerStrip == columnCount) {
            // One strip: its tiles take more rows instead.
            rowsPerTile = static_cast<int>(
                std::clamp<long long>(perTile / columnCount, rowsPerTile, rowCount));
        }
        strips = (columnCount + columnsPerStrip - 1) / columnsPerStrip;
        tilesPerStrip = (rowCount + rowsPerTile - 1) / rowsPerTile;
        tiles = strips * tilesPerStrip;
        threads = std::min(wanted, tiles);
    }

    // Tiles go strip by strip, so the strips are finished about in walk order.
    int StripOf(int tile) const { return tile / tilesPerStrip; }
    int FirstRow(int tile) const { return (tile % tilesPerStrip) * rowsPerTile; }
    int FirstColumn(int strip) const { return strip * columnsPerStrip; }

    // Rows per tile at most: a tile's column of pixels then touches few
    // pages, and the next column of the tile the same ones.
    static constexpr long long kTileRows = 64;
};

// One plot of the visible grid: each thread claims the next tile, computes
// it and writes its pixels itself. Tiles cover disjoint pixels, so no
// thread waits for another and nothing is handed over; the thread that
// finishes a strip's last tile publishes the strip.
class VisibleBands {
  public:
    VisibleBands(PixelTarget& target, Colour foreColor, const VisibleWalk& columns,
                 const VisibleWalk& rows, Integer N, const BandSettings& settings)
        : target_(target),
          foreColor_(foreColor),
          columns_(columns),
          rows_(rows),
          N_(N),
          kernel_(settings.kernel),
          detectCycles_(settings.detectCycles && N >= kRepeatTestFromLimit),
          progress_(settings.progress),
          layout_(static_cast<int>(columns_.values.size()), static_cast<int>(rows_.values.size()),
                  N, settings.threads),
          paints_(N),
          tilesLeft_(static_cast<std::size_t>(layout_.strips)) {
        for (std::atomic<int>& left : tilesLeft_) {
            left.store(layout_.tilesPerStrip, std::memory_order_relaxed);
        }
    }

    int Threads() const { return layout_.threads; }
    std::uint64_t Passes() const { return passes_.load(); }

    static void Help(void* job) { static_cast<VisibleBands*>(job)->Work(); }
    void Stop() { next_.store(layout_.tiles); }

    void Work() {
        const int columnCount = static_cast<int>(columns_.values.size());
        const int rowCount = static_cast<int>(rows_.values.size());
        std::vector<Integer> outcomes(static_cast<std::size_t>(layout_.columnsPerStrip) *
                                      static_cast<std::size_t>(layout_.rowsPerTile));
        std::vector<Colour> colours(static_cast<std::size_t>(layout_.rowsPerTile));
        for (;;) {
            const int tile = next_.fetch_add(1);
            if (tile >= layout_.tiles || StopAsked(progress_)) {
                return;
            }
            const int strip = layout_.StripOf(tile);
            const int first = layout_.FirstColumn(strip);
            const int count = std::min(layout_.columnsPerStrip, columnCount - first);
            const int firstRow = layout_.FirstRow(tile);
            const int rowsHere = std::min(layout_.rowsPerTile, rowCount - firstRow);
            BandInput input{columns_.values.data() + first, count, rows_.values.data() + firstRow,
                            rowsHere, N_};
            input.stop = StopFlag(progress_);
            const BandWork work = kernel_(input, outcomes.data(), detectCycles_);
            passes_.fetch_add(work.passes, std::memory_order_relaxed);
            if (work.stopped) {
                return;  // incomplete outcomes are never written
            }
            const auto pixelRows = std::span<const int>(rows_.pixels)
                                       .subspan(static_cast<std::size_t>(firstRow),
                                                static_cast<std::size_t>(rowsHere));
            const auto tileColours = std::span<const Colour>(colours).first(pixelRows.size());
            const Integer* outcome = outcomes.data();
            for (int column = first; column < first + count; ++column) {
                for (int row = 0; row < rowsHere; ++row, ++outcome) {
                    colours[static_cast<std::size_t>(row)] =
                        paints_.FinalColour(*outcome, foreColor_);
                }
                target_.WriteColumn(columns_.pixels[static_cast<std::size_t>(column)], pixelRows,
                                    tileColours);
            }
            // Each tile goes on the screen as soon as it is written, so the
            // picture grows tile by tile even on one thread. Its pixels
            // lie in a rectangle no other tile touches: the walks map to
            // pixels in order.
            target_.Publish(columns_.pixels[static_cast<std::size_t>(first)],
                            columns_.pixels[static_cast<std::size_t>(first + count - 1)],
                            pixelRows.front(), pixelRows.back());
            // The columns count as done with the last tile of their strip.
            if (tilesLeft_[static_cast<std::size_t>(strip)].fetch_sub(
                    1, std::memory_order_acq_rel) == 1) {
                CountColumns(progress_, count);
            }
        }
    }

  private:
    PixelTarget& target_;
    const Colour foreColor_;
    const VisibleWalk& columns_;
    const VisibleWalk& rows_;
    const Integer N_;
    const BandKernel kernel_;
    const bool detectCycles_;
    PlotProgress* const progress_;
    const TileLayout layout_;
    const PaintTable paints_;
    std::vector<std::atomic<int>> tilesLeft_;  // per strip: its tiles not yet written
    std::atomic<int> next_{0};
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

PlotStats PlotVisibleBands(PixelTarget& target, Colour foreColor, const VisibleWalk& columns,
                           const VisibleWalk& rows, Integer N, const BandSettings& settings) {
    PlotStats stats;
    if (columns.values.empty() || rows.values.empty()) {
        return stats;
    }
    VisibleBands job(target, foreColor, columns, rows, N, settings);
    stats.threads = RunOnPool(job, job.Threads(), &VisibleBands::Work);
    stats.passes = job.Passes();
    return stats;
}

}  // namespace quarvel
