#include "plotting/bands/TileLayout.h"

#include <algorithm>

#include "runtime/core/WorkerPool.h"

namespace quarvel::bands {

namespace {

int Wanted(int asked) {
    return asked <= 0 ? AvailableProcessors() : asked;
}

void Count(TileLayout& layout, int wanted) {
    layout.strips = (layout.columnCount + layout.columnsPerStrip - 1) / layout.columnsPerStrip;
    layout.tilesPerStrip = (layout.rowCount + layout.rowsPerTile - 1) / layout.rowsPerTile;
    layout.tiles = layout.strips * layout.tilesPerStrip;
    layout.threads = std::min(wanted, layout.tiles);
}

}  // namespace

TileLayout TileLayout::Bands(int columnCount, int rowCount, Integer N, int asked) {
    TileLayout layout;
    layout.columnCount = columnCount;
    layout.rowCount = rowCount;
    const int wanted = Wanted(asked);
    int perBand = std::max(1, kPointsPerBand / rowCount);
    perBand = std::min(perBand, std::max(1, columnCount / (kBandsPerThread * wanted)));
    if (asked <= 0) {
        // A band worth less than its hand-over is made wider: a small grid
        // is one band, computed by the calling thread alone.
        const long long columnWork = static_cast<long long>(rowCount) * N;
        const long long least = (kLeastBandWork + columnWork - 1) / columnWork;
        perBand = static_cast<int>(std::max<long long>(perBand, least));
    }
    layout.columnsPerStrip = std::min(perBand, columnCount);
    layout.rowsPerTile = rowCount;
    Count(layout, wanted);
    return layout;
}

TileLayout TileLayout::Tiles(int columnCount, int rowCount, Integer N, int asked) {
    TileLayout layout;
    layout.columnCount = columnCount;
    layout.rowCount = rowCount;
    const int wanted = Wanted(asked);
    const long long points = static_cast<long long>(columnCount) * rowCount;
    long long perTile = std::min<long long>(
        kPointsPerBand, std::max<long long>(1, points / (kBandsPerThread * wanted)));
    if (asked <= 0) {
        // A tile worth less than its hand-over is made larger: a small grid
        // is one tile, computed by the calling thread alone.
        perTile = std::max<long long>(perTile, (kLeastBandWork + N - 1) / N);
    }
    perTile = std::min<long long>(perTile,
                                  std::max<long long>(1, kMostTileWork / std::max<Integer>(N, 1)));
    layout.rowsPerTile = static_cast<int>(std::min<long long>({rowCount, kTileRows, perTile}));
    layout.columnsPerStrip =
        static_cast<int>(std::clamp<long long>(perTile / layout.rowsPerTile, 1, columnCount));
    if (layout.columnsPerStrip == columnCount) {
        // One strip: its tiles take more rows instead.
        layout.rowsPerTile = static_cast<int>(
            std::clamp<long long>(perTile / columnCount, layout.rowsPerTile, rowCount));
    }
    Count(layout, wanted);
    return layout;
}

}  // namespace quarvel::bands
