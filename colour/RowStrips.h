#pragma once

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>

#include "runtime/core/WorkerPool.h"

namespace quarvel {

// Rows from .. to - 1 of a picture handed out in strips of `stripRows` to
// the calling thread and up to threads - 1 helpers of the program's pool
// (threads 0: every processor), each strip to one thread: work(first,
// end) for rows first .. end - 1. The first exception a strip throws ends
// the handing out and is thrown again here once every thread is done (a
// pool thread must not throw). Strips go out in order from the top, so
// the picture fills downwards.
template <class StripWork>
void ForRowStrips(int from, int to, int stripRows, int threads, const StripWork& work) {
    if (to <= from) {
        return;
    }
    stripRows = std::max(1, stripRows);
    const int strips = (to - from + stripRows - 1) / stripRows;
    if (threads <= 0) {
        threads = AvailableProcessors();
    }
    class Run {
      public:
        Run(int from, int to, int stripRows, int strips, const StripWork& work)
            : from_(from), to_(to), stripRows_(stripRows), strips_(strips), work_(work) {}
        static void Help(void* run) { static_cast<Run*>(run)->Work(); }
        void Stop() { next_.store(strips_, std::memory_order_relaxed); }
        void Work() {
            for (;;) {
                const int strip = next_.fetch_add(1, std::memory_order_relaxed);
                if (strip >= strips_) {
                    return;
                }
                const int first = from_ + strip * stripRows_;
                try {
                    work_(first, std::min(to_, first + stripRows_));
                } catch (...) {
                    const std::lock_guard<std::mutex> guard(lock_);
                    if (!failure_) {
                        failure_ = std::current_exception();
                    }
                    Stop();
                    return;
                }
            }
        }
        // After the run: the first failure, if any.
        std::exception_ptr Failure() const { return failure_; }

      private:
        const int from_, to_, stripRows_, strips_;
        const StripWork& work_;
        std::atomic<int> next_{0};
        std::mutex lock_;
        std::exception_ptr failure_;
    };
    Run run(from, to, stripRows, strips, work);
    RunOnPool(run, std::min(threads, strips), &Run::Work);
    if (run.Failure()) {
        std::rethrow_exception(run.Failure());
    }
}

// Rows per strip for a picture `width` pixels wide: strips of about this
// many pixels keep every thread busy to the end and a strip's pixels in
// the caches.
constexpr int kStripPixels = 16384;
constexpr int StripRowsFor(int width) {
    return std::max(1, kStripPixels / std::max(1, width));
}

}  // namespace quarvel
