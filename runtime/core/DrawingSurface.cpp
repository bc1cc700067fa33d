#include "runtime/core/DrawingSurface.h"

#include "runtime/core/RuntimeError.h"

namespace quarvel {

void DrawingSurface::Scale(Single x1, Single y1, Single x2, Single y2) {
    if (x1 == x2 || y1 == y2) {
        throw RuntimeError::InvalidCallError(
            "The region has no width or no height: there is nothing to draw.");
    }
    ApplyScale(x1, y1, x2, y2);
}

void DrawingSurface::PSetColumn(const ColumnOfPoints& column) {
    for (std::size_t i = 0; i < column.ys.size(); ++i) {
        PSet(column.x, column.ys[i], column.colours[i]);
        if (column.thenForeColor[i]) {
            PSet(column.x, column.ys[i]);
        }
    }
}

}  // namespace quarvel
