#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

#include "scene/Scene.h"

namespace quarvel {

// How the history tells navigation steps apart: wheel notches less than
// kMergeGap after the one before are one entry, and so are arrow presses;
// the steps of one pan drag (its first, then those that go on with it) are
// one entry however long it lasts.
enum class StepKind { Other, Wheel, Arrow, PanDrag, PanDragOn };

// The scenes drawn since the display window was opened, oldest first, with
// the one shown now: every navigation step is one entry, Back and Forward
// move between them. The time of each step is handed in, never read here.
class History {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kMergeGap = std::chrono::milliseconds(500);

    // A step drew `scene` at `when`. It replaces the current entry when it
    // continues a run of wheel notches or of arrow presses (the same kind,
    // less than kMergeGap after the run's last step, with no Back or Forward
    // between), or a pan drag's run (PanDragOn after its PanDrag, with no
    // Back or Forward between); a run that comes back to the scene before it
    // leaves no entry of its own. Else it becomes a new entry after the current one, and the
    // entries that Forward would have gone to are dropped. The current scene
    // drawn again is kept once.
    void Step(const Scene& scene, StepKind kind, Clock::time_point when);

    // The entry before (after) the current one, which becomes current;
    // nothing, and no change, at the first (last) entry.
    std::optional<Scene> Back();
    std::optional<Scene> Forward();

    // The scene shown now; nothing before the first step.
    std::optional<Scene> Current() const;
    std::size_t Size() const { return entries_.size(); }

  private:
    std::vector<Scene> entries_;
    std::size_t current_ = 0;
    // The run the current entry stands for, if it may take more steps.
    StepKind runKind_ = StepKind::Other;
    Clock::time_point runLast_{};
};

}  // namespace quarvel
