#pragma once

#include <array>
#include <cstdint>

#include "runtime/core/DrawingSurface.h"

namespace quarvel::testing {

// A surface that counts its calls instead of recording them, for grids far
// too large to record: columns, points per column (each point has exactly
// one coloured PSet), both kinds of PSet, and the first and last point.
class CountingSurface : public DrawingSurface {
  public:
    int scales = 0;
    std::array<Single, 4> view{};
    std::int64_t colourPSets = 0;
    std::int64_t foreColorPSets = 0;
    std::int64_t columns = 0;
    std::int64_t rowsOfFirstColumn = -1;
    bool columnsEqual = true;  // every finished column had as many points as the first
    std::int64_t pointsInColumn = 0;
    std::array<Single, 2> first{};
    std::array<Single, 2> last{};

    void PSet(Single x, Single y, Colour) override {
        if (colourPSets == 0) {
            first = {x, y};
        }
        last = {x, y};
        ++colourPSets;
        ++pointsInColumn;
    }
    void PSet(Single, Single) override { ++foreColorPSets; }
    void Cls() override {}
    void ColumnDone() override {
        if (rowsOfFirstColumn < 0) {
            rowsOfFirstColumn = pointsInColumn;
        } else if (pointsInColumn != rowsOfFirstColumn) {
            columnsEqual = false;
        }
        pointsInColumn = 0;
        ++columns;
    }

    std::int64_t pSets() const { return colourPSets + foreColorPSets; }

  protected:
    void ApplyScale(Single x1, Single y1, Single x2, Single y2) override {
        ++scales;
        view = {x1, y1, x2, y2};
    }
};

}  // namespace quarvel::testing
