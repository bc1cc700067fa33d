#include "plotting/bands/modQuarvel.h"

#include "plotting/bands/SingleEngine.h"

namespace quarvel {

void PlotRegion(DrawingSurface& surface, const ParameterFields& fields, Region region,
                const PlotOptions& options, PlotStats* stats) {
    const PlotStats result = SingleEngine(fields, region).Plot(surface, options);
    if (stats) {
        *stats = result;
    }
}

}  // namespace quarvel
