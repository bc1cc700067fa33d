#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "deep/FeatureFinder.h"

namespace quarvel {

// A feature looked for on a thread of its own, so that the window never
// waits for it: the finder about the query's centre at a small reach
// first, then at wider ones until something is found (a feature near the
// mouse before one further off). `finished` is called on that thread once
// the result is there; RequestStop ends the search early (nothing found).
// The destructor stops it and waits for its thread, which notices the stop
// within one step of the finder.
class FeatureSearchJob {
  public:
    FeatureSearchJob(deep::FeatureKind kind, deep::FeatureQuery query,
                     std::function<void()> finished);
    ~FeatureSearchJob();
    FeatureSearchJob(const FeatureSearchJob&) = delete;
    FeatureSearchJob& operator=(const FeatureSearchJob&) = delete;

    void RequestStop() { stop_.store(true, std::memory_order_relaxed); }
    bool Finished() const { return finished_.load(std::memory_order_acquire); }
    bool Stopped() const { return stop_.load(std::memory_order_relaxed); }
    deep::FeatureKind Kind() const { return kind_; }
    // Once Finished: the feature, or why there is none.
    const deep::FeatureSearch& Result() const { return result_; }

    // The reaches tried, in order (fractions of the view's width).
    static constexpr double kReaches[] = {0.1, 0.25, 0.5, 1.0};

  private:
    void Run(deep::FeatureQuery query, const std::function<void()>& finished);

    deep::FeatureKind kind_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> finished_{false};
    deep::FeatureSearch result_;
    std::thread thread_;
};

}  // namespace quarvel
