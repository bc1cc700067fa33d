#include <algorithm>
#include <atomic>
#include <optional>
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

// Pixels first..last of one axis, inclusive.
struct PixelSpan {
    int first = 0;
    int last = -1;
};

// The pixels 0..size-1 of an axis cut into one span per piece of a walk's
// visible pixels (pieces of `perPiece` values, in walk order; the pixels
// run one way): each span holds its piece's pixels and those between it
// and the piece before, the first also those before it, the last those
// after it. The spans of the pieces of one axis are disjoint and cover it.
std::vector<PixelSpan> SpansOfPieces(const std::vector<int>& pixels, int perPiece, int size) {
    const int count = static_cast<int>(pixels.size());
    const int pieces = (count + perPiece - 1) / perPiece;
    const bool ascending = pixels.front() <= pixels.back();
    const auto at = [&](int index) { return pixels[static_cast<std::size_t>(index)]; };
    std::vector<PixelSpan> spans(static_cast<std::size_t>(pieces));
    for (int k = 0; k < pieces; ++k) {
        const bool first = k == 0;
        const bool last = k == pieces - 1;
        const int end = std::min(count, (k + 1) * perPiece) - 1;  // its last value
        PixelSpan& span = spans[static_cast<std::size_t>(k)];
        if (ascending) {
            span.first = first ? 0 : at(k * perPiece - 1) + 1;
            span.last = last ? size - 1 : at(end);
        } else {
            span.first = last ? 0 : at(end);
            span.last = first ? size - 1 : at(k * perPiece - 1) - 1;
        }
    }
    return spans;
}

// Calls gap(a, b) for each run a..b of the span that none of `pixels` (a
// piece's, running one way) lies on.
template <class Gap>
void ForEachGap(std::span<const int> pixels, PixelSpan span, Gap gap) {
    int next = span.first;
    const auto visit = [&](int pixel) {
        if (pixel > next) {
            gap(next, pixel - 1);
        }
        next = pixel + 1;
    };
    if (pixels.front() <= pixels.back()) {
        std::for_each(pixels.begin(), pixels.end(), visit);
    } else {
        std::for_each(pixels.rbegin(), pixels.rend(), visit);
    }
    if (next <= span.last) {
        gap(next, span.last);
    }
}

// One plot of the visible grid: each thread claims the next tile, computes
// it and writes its pixels itself. Tiles cover disjoint pixels, so no
// thread waits for another and nothing is handed over; each tile is
// published as soon as its pixels are written. On a target that left its
// pixels unset, each tile also owns the pixels between it and the tiles
// before it (and the edges beyond the outer tiles): it fills those no point
// lands on, so every pixel is first touched by the thread that sets it.
class VisibleBands {
  public:
    VisibleBands(PixelTarget& target, Colour foreColor, const VisibleGrid& grid,
                 const PlotOptions& options, std::optional<UnsetPixels> unset)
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
                           std::vector<Colour>(static_cast<std::size_t>(layout_.columnsPerStrip) *
                                               static_cast<std::size_t>(layout_.rowsPerTile))}) {
        for (std::atomic<int>& left : tilesLeft_) {
            left.store(layout_.tilesPerStrip, std::memory_order_relaxed);
        }
        if (unset) {
            columnSpans_ = SpansOfPieces(columns_.pixels, layout_.columnsPerStrip, unset->width);
            rowSpans_ = SpansOfPieces(rows_.pixels, layout_.rowsPerTile, unset->height);
            filled_.assign(static_cast<std::size_t>(layout_.tiles), 0);
        }
    }

    // Fills and publishes what the tiles that were not done own (a plot
    // that stopped); the helpers have returned.
    void FillUndone() {
        for (int tile = 0; tile < static_cast<int>(filled_.size()); ++tile) {
            if (filled_[static_cast<std::size_t>(tile)] == 0) {
                const PixelSpan columns = ColumnSpan(tile);
                const PixelSpan rows = RowSpan(tile);
                target_.FillBackground(columns.first, columns.last, rows.first, rows.last);
                target_.Publish(columns.first, columns.last, rows.first, rows.last);
            }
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
            const auto pixelColumns =
                std::span<const int>(columns_.pixels)
                    .subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(count));
            const auto pixelRows = std::span<const int>(rows_.pixels)
                                       .subspan(static_cast<std::size_t>(firstRow),
                                                static_cast<std::size_t>(rowsHere));
            if (!filled_.empty()) {
                FillGaps(tile, pixelColumns, pixelRows);
            }
            // The outcomes lie column by column, and so do the colours.
            const std::size_t points = pixelColumns.size() * pixelRows.size();
            for (std::size_t i = 0; i < points; ++i) {
                colours[i] = paints_.FinalColour(outcomes[i], foreColor_);
            }
            target_.WriteTile(pixelColumns, pixelRows,
                              std::span<const Colour>(colours).first(points));
            if (wantsOutcomes_) {
                for (std::size_t i = 0; i < pixelColumns.size(); ++i) {
                    target_.WriteOutcomes(pixelColumns[i], pixelRows,
                                          std::span<const Integer>(outcomes).subspan(
                                              i * pixelRows.size(), pixelRows.size()),
                                          N_);
                }
            }
            // Each tile goes on the screen as soon as it is written, so the
            // picture grows tile by tile even on one thread. Its pixels
            // lie in a rectangle no other tile touches: the walks map to
            // pixels in order (and so do the spans the tiles own).
            if (filled_.empty()) {
                target_.Publish(pixelColumns.front(), pixelColumns.back(), pixelRows.front(),
                                pixelRows.back());
            } else {
                const PixelSpan columns = ColumnSpan(tile);
                const PixelSpan rows = RowSpan(tile);
                target_.Publish(columns.first, columns.last, rows.first, rows.last);
            }
            // The columns count as done with the last tile of their strip.
            if (tilesLeft_[static_cast<std::size_t>(strip)].fetch_sub(
                    1, std::memory_order_acq_rel) == 1) {
                CountColumns(progress_, count);
            }
        }
    }

  private:
    PixelSpan ColumnSpan(int tile) const {
        return columnSpans_[static_cast<std::size_t>(layout_.StripOf(tile))];
    }
    PixelSpan RowSpan(int tile) const {
        return rowSpans_[static_cast<std::size_t>(tile % layout_.tilesPerStrip)];
    }

    // Fills the pixels the tile owns that none of its points lands on:
    // the columns between its pixel columns over all its rows, the rows
    // between its pixel rows over all its columns.
    void FillGaps(int tile, std::span<const int> pixelColumns, std::span<const int> pixelRows) {
        const PixelSpan columns = ColumnSpan(tile);
        const PixelSpan rows = RowSpan(tile);
        ForEachGap(pixelColumns, columns,
                   [&](int a, int b) { target_.FillBackground(a, b, rows.first, rows.last); });
        ForEachGap(pixelRows, rows, [&](int a, int b) {
            target_.FillBackground(columns.first, columns.last, a, b);
        });
        filled_[static_cast<std::size_t>(tile)] = 1;
    }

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
    // On a target that left its pixels unset: the columns each strip owns,
    // the rows each tile of a strip owns, and per tile whether it was
    // filled (by the one thread that claimed it; read once they return).
    std::vector<PixelSpan> columnSpans_;
    std::vector<PixelSpan> rowSpans_;
    std::vector<char> filled_;
    // A tile's outcomes and colours, per thread that takes part.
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
                           const PlotOptions& options, std::optional<UnsetPixels> unset) {
    PlotStats stats;
    const auto fillAll = [&] {
        if (unset && unset->width > 0 && unset->height > 0) {
            target.FillBackground(0, unset->width - 1, 0, unset->height - 1);
            target.Publish(0, unset->width - 1, 0, unset->height - 1);
        }
    };
    if (grid.columns.values.empty() || grid.rows.values.empty()) {
        fillAll();
        return stats;
    }
    std::optional<VisibleBands> job;
    try {
        job.emplace(target, foreColor, grid, options, unset);
    } catch (...) {
        fillAll();  // the pixels are set even when the plot cannot start
        throw;
    }
    stats.threads = RunOnPool(*job, job->Threads(), &VisibleBands::Work);
    stats.passes = job->Passes();
    job->FillUndone();
    return stats;
}

}  // namespace quarvel
