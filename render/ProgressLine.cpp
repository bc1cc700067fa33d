/*
 * Keeps one status line on a terminal up to date while work runs. The constructor decides once
 * whether the stream is a terminal; otherwise Show and Finish return at once. Under the mutex,
 * Show overwrites the open line and Finish ends it, which the destructor also does.
 */
#include "render/ProgressLine.h"

#include <unistd.h>

#include <cmath>

namespace quarvel {

namespace {

// Below this share done the rate says too little.
constexpr double kLeastToTell = 0.005;
constexpr auto kBetweenUpdates = std::chrono::milliseconds(200);

}  // namespace

ProgressLine::ProgressLine(std::FILE* stream)
    : stream_(stream != nullptr && isatty(fileno(stream)) ? stream : nullptr) {}

ProgressLine::~ProgressLine() {
    Finish();
}

std::string ProgressLine::TimeLeft(double done, double secondsSoFar) {
    // Written as negated comparisons so that a NaN also gives the empty text.
    if (!(done >= kLeastToTell) || done >= 1 || !(secondsSoFar > 0)) {
        return {};
    }
    // Time spent per share done, times the share left: 60 s at 0.25 gives 60 * 0.75 / 0.25 = 180,
    // shown as "about 3 min 00 s left".
    const auto left = static_cast<long long>(std::llround(secondsSoFar * (1 - done) / done));
    char text[64];
    if (left >= 3600) {
        std::snprintf(text, sizeof text, "about %lld h %02lld min left", left / 3600,
                      (left % 3600) / 60);
    } else if (left >= 60) {
        std::snprintf(text, sizeof text, "about %lld min %02lld s left", left / 60, left % 60);
    } else {
        std::snprintf(text, sizeof text, "about %lld s left", left);
    }
    return text;
}

void ProgressLine::Show(double done, const std::string& what) {
    if (stream_ == nullptr) {
        return;
    }
    const std::lock_guard lock(mutex_);
    const Clock::time_point now = Clock::now();
    // An update that comes too soon is dropped, not kept for later. With no line open, as at the
    // first call or after Finish, there is no wait.
    if (open_ && now - shown_ < kBetweenUpdates) {
        return;
    }
    shown_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const std::string left = TimeLeft(done, seconds);
    // \r and clearing to the end of the line: the new line over the old.
    std::fprintf(stream_, "\r%s, %.1f%%%s%s\033[K", what.c_str(), 100 * done,
                 left.empty() ? "" : ", ", left.c_str());
    std::fflush(stream_);
    open_ = true;
}

void ProgressLine::Finish() {
    if (stream_ == nullptr) {
        return;
    }
    const std::lock_guard lock(mutex_);
    if (open_) {
        std::fputc('\n', stream_);
        std::fflush(stream_);
        open_ = false;
    }
}

}  // namespace quarvel
