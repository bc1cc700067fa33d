#pragma once

#include <cstdint>

#include "runtime/core/DrawingSurface.h"

namespace quarvel::bench {

// Counts the points it is given one PSet at a time (through the default
// PSetColumn): the cost of the plot and of a virtual call per paint.
class CountingSurface : public DrawingSurface {
  public:
    std::uint64_t paints = 0;
    void PSet(Single, Single, Colour) override { ++paints; }
    void PSet(Single, Single) override { ++paints; }
    void Cls() override {}

  protected:
    void ApplyScale(Single, Single, Single, Single) override {}
};

// Takes whole columns and does nothing with them: what remains is the
// computing of the points and their hand-over to the painting thread.
class DiscardingSurface : public CountingSurface {
  public:
    void PSetColumn(const ColumnOfPoints& column) override { paints += column.ys.size(); }
};

}  // namespace quarvel::bench
