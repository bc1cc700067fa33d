#include "navigation/History.h"

namespace quarvel {

void History::Step(const Scene& scene, StepKind kind, Clock::time_point when) {
    const bool timedRun = (kind == StepKind::Wheel || kind == StepKind::Arrow) &&
                          kind == runKind_ && when >= runLast_ && when - runLast_ < kMergeGap;
    const bool continuesRun =
        timedRun || (kind == StepKind::PanDragOn && runKind_ == StepKind::PanDrag);
    // A drag's later steps go on with its run; one that finds none (Back
    // came between) starts an entry that later ones still join.
    runKind_ = kind == StepKind::PanDragOn ? StepKind::PanDrag : kind;
    runLast_ = when;
    if (continuesRun) {
        if (current_ > 0 && entries_[current_ - 1] == scene) {
            // Back where the run started: the run's entry goes, and a
            // further step is a new one.
            entries_.pop_back();
            --current_;
            runKind_ = StepKind::Other;
        } else {
            entries_[current_] = scene;
        }
        return;
    }
    if (!entries_.empty() && entries_[current_] == scene) {
        return;
    }
    if (!entries_.empty()) {
        entries_.resize(current_ + 1);
        ++current_;
    }
    entries_.push_back(scene);
}

std::optional<Scene> History::Back() {
    if (entries_.empty() || current_ == 0) {
        return std::nullopt;
    }
    runKind_ = StepKind::Other;
    return entries_[--current_];
}

std::optional<Scene> History::Forward() {
    if (current_ + 1 >= entries_.size()) {
        return std::nullopt;
    }
    runKind_ = StepKind::Other;
    return entries_[++current_];
}

std::optional<Scene> History::Current() const {
    if (entries_.empty()) {
        return std::nullopt;
    }
    return entries_[current_];
}

}  // namespace quarvel
