#include <algorithm>
#include <atomic>
#include <span>
#include <vector>

#include "plotting/bands/BandPlotter.h"
#include "plotting/PlotProgress.h"
#include "plotting/bands/BandRun.h"
#include "plotting/bands/TileLayout.h"
#include "plotting/reference/PointColour.h"

namespace quarvel {

namespace {

using namespace bands;

// One plot of the visible grid: each thread claims the next tile, computes
// it and writes its pixels itself. Tiles cover disjoint pixels, so no
// thread waits for another and nothing is handed over; each tile is
// published as soon as its pixels are written.
class VisibleBands {
  public:
    VisibleBands(PixelTarget& target, Colour foreColor, const VisibleGrid& grid,
                 const PlotOptions& options)
        : target_(target),
          foreColor_(foreColor),
          columns_(grid.columns),
          rows_(grid.rows),
          N_(grid.N),
          kernel_(KernelOf(options)),
          repeatTest_(RepeatTestRuns(options, grid.N)),
          progress_(options.progress),
          layout_(TileLayout::Tiles(static_cast<int>(columns_.values.size()),
                                    static_cast<int>(rows_.values.size()), grid.N,
                                    options.threads)),
          paints_(grid.N),
          wantsOutcomes_(target.WantsOutcomes()),
          tilesLeft_(static_cast<std::size_t>(layout_.strips)),
          buffers_(static_cast<std::size_t>(layout_.threads),
                   Buffers{std::vector<Integer>(static_cast<std::size_t>(layout_.columnsPerStrip) *
                                                static_cast<std::size_t>(layout_.rowsPerTile)),
                           std::vector<Colour>(static_cast<std::size_t>(layout_.rowsPerTile))}) {
        for (std::atomic<int>& left : tilesLeft_) {
            left.store(layout_.tilesPerStrip, std::memory_order_relaxed);
        }
    }

    int Threads() const { return layout_.threads; }
    std::uint64_t Passes() const { return passes_.load(); }

    static void Help(void* job) { static_cast<VisibleBands*>(job)->Work(); }
    void Stop() { next_.store(layout_.tiles); }

    void Work() {
        // Each thread that takes part has buffers of its own, made with the
        // job: a pool thread must not throw.
        Buffers& mine = buffers_[static_cast<std::size_t>(nextBuffer_.fetch_add(1))];
        std::vector<Integer>& outcomes = mine.outcomes;
        std::vector<Colour>& colours = mine.colours;
        for (;;) {
            const int tile = next_.fetch_add(1);
            if (tile >= layout_.tiles || StopAsked(progress_)) {
                return;
            }
            const int strip = layout_.StripOf(tile);
            const int first = layout_.FirstColumn(strip);
            const int count = layout_.ColumnsOf(strip);
            const int firstRow = layout_.FirstRow(tile);
            const int rowsHere = layout_.RowsOf(tile);
            BandInput input{columns_.values.data() + first, count, rows_.values.data() + firstRow,
                            rowsHere, N_};
            input.stop = StopFlag(progress_);
            const BandWork work = kernel_(input, outcomes.data(), repeatTest_);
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
                const std::span<const Integer> columnOutcomes(
                    outcome, static_cast<std::size_t>(rowsHere));
                for (int row = 0; row < rowsHere; ++row, ++outcome) {
                    colours[static_cast<std::size_t>(row)] =
                        paints_.FinalColour(*outcome, foreColor_);
                }
                const int pixelColumn = columns_.pixels[static_cast<std::size_t>(column)];
                target_.WriteColumn(pixelColumn, pixelRows, tileColours);
                if (wantsOutcomes_) {
                    target_.WriteOutcomes(pixelColumn, pixelRows, columnOutcomes, N_);
                }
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
    const bool repeatTest_;
    PlotProgress* const progress_;
    const TileLayout layout_;
    const PaintTable paints_;
    const bool wantsOutcomes_;
    std::vector<std::atomic<int>> tilesLeft_;  // per strip: its tiles not yet written
    // A tile's outcomes and a column's colours, per thread that takes part.
    struct Buffers {
        std::vector<Integer> outcomes;
        std::vector<Colour> colours;
    };
    std::vector<Buffers> buffers_;
    std::atomic<int> nextBuffer_{0};
    std::atomic<int> next_{0};
    std::atomic<std::uint64_t> passes_{0};
};

}  // namespace

PlotStats PlotVisibleBands(PixelTarget& target, Colour foreColor, const VisibleGrid& grid,
                           const PlotOptions& options) {
    PlotStats stats;
    if (grid.columns.values.empty() || grid.rows.values.empty()) {
        return stats;
    }
    VisibleBands job(target, foreColor, grid, options);
    stats.threads = RunOnPool(job, job.Threads(), &VisibleBands::Work);
    stats.passes = job.Passes();
    return stats;
}

}  // namespace quarvel
