#pragma once

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

namespace quarvel {

// One line of progress on a terminal, rewritten in place: what is done and
// the time left, estimated from the rate so far. Nothing at all when the
// stream is not a terminal (a log, a batch system's output file). Any
// thread; at most a few updates a second reach the terminal.
class ProgressLine {
  public:
    // `stream` is written only when it is a terminal.
    explicit ProgressLine(std::FILE* stream);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // `done` of the whole work (0 to 1), and what is being done.
    void Show(double done, const std::string& what);
    // Ends the line, so that later output starts on a line of its own.
    void Finish();

    // "about 1 h 05 min left", "about 42 s left": the time for the rest at
    // the rate so far, or "" while too little is done to tell.
    static std::string TimeLeft(double done, double secondsSoFar);

  private:
    using Clock = std::chrono::steady_clock;
    std::FILE* stream_;  // null when not a terminal
    Clock::time_point start_ = Clock::now();
    Clock::time_point shown_{};
    std::mutex mutex_;
    bool open_ = false;  // a line is on the screen, not ended
};

}  // namespace quarvel
