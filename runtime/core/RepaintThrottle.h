#pragma once

#include <chrono>

namespace quarvel {

// Decides when a long plot puts its progress on the screen: not during its
// first tenth of a second (a short plot shows up once, at its end), then
// about ten times a second.
class RepaintThrottle {
  public:
    using Clock = std::chrono::steady_clock;

    static constexpr Clock::duration kQuietStart = std::chrono::milliseconds(100);
    static constexpr Clock::duration kInterval = std::chrono::milliseconds(90);

    void Start(Clock::time_point now) {
        start_ = now;
        last_ = now;
    }

    // True when a repaint is due at `now`; it then counts as made.
    bool Due(Clock::time_point now) {
        if (now - start_ < kQuietStart || now - last_ < kInterval) {
            return false;
        }
        last_ = now;
        return true;
    }

  private:
    Clock::time_point start_{};
    Clock::time_point last_{};
};

}  // namespace quarvel
