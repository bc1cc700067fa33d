#include <algorithm>
#include <atomic>
#include <span>
#include <vector>

#include "plotting/BandPlotter.h"
#include "plotting/BandRun.h"
#include "plotting/PointColour.h"

namespace quarvel {

namespace {

using namespace bands;

// The most work of a tile of the visible points, counted the same way: a
// few milliseconds, so that the picture grows on the screen many times a
// second at any limit, even on one thread.
constexpr long long kMostTileWork = 1 << 23;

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
// thread waits for another and nothing is handed over; each tile is
// published as soon as its pixels are written.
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
