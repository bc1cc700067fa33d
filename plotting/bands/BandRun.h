#pragma once

// What the two band engines share: whether the repeat test runs and how a
// plot runs on the worker pool. Internal to the plotter.

#include "plotting/PlotOptions.h"
#include "plotting/kernel/BandKernel.h"
#include "runtime/core/Single.h"
#include "runtime/core/WorkerPool.h"

namespace quarvel::bands {

// The repeat test runs from this limit on. Below it few points can be
// found repeating before they reach the limit anyway, and the test was
// measured to cost more than it spares (at N = 100 it spares 7% of the
// passes and costs 7%; at N = 200 it spares 25% and gains 6%).
inline constexpr int kRepeatTestFromLimit = 128;

// Whether a band plot with these options runs the repeat test at limit N.
inline bool RepeatTestRuns(const PlotOptions& options, Integer N) {
    return options.repeatTest && N >= kRepeatTestFromLimit;
}

// The kernel of the options' path, which must be a band path the
// processor has.
inline BandKernel KernelOf(const PlotOptions& options) {
    return KernelFor(options.path);
}

}  // namespace quarvel::bands
