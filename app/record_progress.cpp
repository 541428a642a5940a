/*
 * Reports a recording's progress on standard error, no more often than a set interval. The
 * interval is a quarter second when standard error is a terminal, where each line overwrites the
 * last, and five seconds otherwise. finish_line ends an overwritten line before other output is
 * written.
 */
#include "app/record_progress.h"

#include "platform/program.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using Seconds = std::chrono::duration<double>;

constexpr double TERMINAL_PROGRESS_SECONDS = 0.25;
constexpr double LOG_PROGRESS_SECONDS = 5.0;

}  // namespace

std::string record_progress_line(const std::string& path, double done_seconds, double total_seconds, int fps,
                                 double frames_per_second) {
  // With 60 s in all, 20 s done, 30 fps and 120 frames/s made: 1200 frames are left, so 10 s,
  // printed as 0:10. A rate of 0 shows 0:00.
  const double frames_left = std::max(0.0, total_seconds - done_seconds) * fps;
  const auto seconds_left = frames_per_second > 0 ? static_cast<long>(std::ceil(frames_left / frames_per_second)) : 0L;
  char line[512];
  std::snprintf(line, sizeof line, "tuk: recording %s: %.1f s of %.1f s, %.0f frames/s, %ld:%02ld left", path.c_str(),
                done_seconds, total_seconds, frames_per_second, seconds_left / 60, seconds_left % 60);
  return line;
}

RecordProgress::RecordProgress(std::string path, double total_seconds, int fps)
    : path_(std::move(path)),
      total_seconds_(total_seconds),
      fps_(fps),
      terminal_(platform_stderr_is_terminal()),
      start_(Clock::now()),
      last_report_(start_) {}

void RecordProgress::update(int64_t frames_done) {
  const Clock::time_point now = Clock::now();
  // last_report_ starts at start_, so the first report waits one interval, and elapsed is then
  // above zero for the rate below.
  if (Seconds(now - last_report_).count() < (terminal_ ? TERMINAL_PROGRESS_SECONDS : LOG_PROGRESS_SECONDS)) {
    return;
  }
  last_report_ = now;
  const double elapsed = Seconds(now - start_).count();
  const std::string line = record_progress_line(path_, static_cast<double>(frames_done) / fps_, total_seconds_, fps_,
                                                static_cast<double>(frames_done) / elapsed);
  if (terminal_) {
    // Spaces wipe the end of a longer line before it.
    std::fprintf(stderr, "\r%s   ", line.c_str());
    wrote_in_place_ = true;
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
  std::fflush(stderr);
}

void RecordProgress::finish_line() {
  // After plain log lines, which already end in a newline, nothing is added.
  if (wrote_in_place_) {
    std::fputc('\n', stderr);
    wrote_in_place_ = false;
  }
}

double RecordProgress::elapsed() const { return Seconds(Clock::now() - start_).count(); }
