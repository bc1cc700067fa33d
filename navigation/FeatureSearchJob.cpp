/*
 * The constructor starts a worker that widens its search until something turns up or a stop is
 * requested, then publishes the outcome through an atomic flag.
 */
#include "navigation/FeatureSearchJob.h"

#include <utility>

namespace quarvel {

FeatureSearchJob::FeatureSearchJob(deep::FeatureKind kind, deep::FeatureQuery query,
                                   std::function<void()> finished)
    : kind_(kind) {
    // Set before the query moves into the thread; it points into this object, which therefore
    // cannot be copied.
    query.stop = &stop_;
    thread_ = std::thread([this, query = std::move(query), finished = std::move(finished)] {
        Run(query, finished);
    });
}

FeatureSearchJob::~FeatureSearchJob() {
    RequestStop();
    thread_.join();
}

void FeatureSearchJob::Run(deep::FeatureQuery query, const std::function<void()>& finished) {
    for (const double reach : kReaches) {
        query.reach = reach;
        result_ = kind_ == deep::FeatureKind::Minibrot ? deep::FindMinibrot(query)
                                                        : deep::FindMisiurewicz(query);
        if (result_.feature || Stopped()) {
            break;
        }
    }
    // Pairs with the acquire in Finished(): whoever sees true also sees result_ complete, even
    // from within the callback.
    finished_.store(true, std::memory_order_release);
    if (finished) {
        finished();
    }
}

}  // namespace quarvel
