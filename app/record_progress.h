#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// Progress of a recording on standard error: redrawn in place on a terminal,
// a line every few seconds otherwise (a log should not fill up with them).

// One line of progress: the show's seconds done and in all, the frames made
// a second (of `fps` a second of show), and the time left at that rate.
std::string record_progress_line(const std::string& path, double done_seconds, double total_seconds, int fps,
                                 double frames_per_second);

class RecordProgress {
 public:
  RecordProgress(std::string path, double total_seconds, int fps);

  // Reports `frames_done` when the last report is old enough.
  void update(int64_t frames_done);

  // Ends a line redrawn in place, before anything else is written.
  void finish_line();

  // Seconds since the recording began.
  double elapsed() const;

 private:
  using Clock = std::chrono::steady_clock;
  std::string path_;
  double total_seconds_;
  int fps_;
  bool terminal_;
  Clock::time_point start_;
  Clock::time_point last_report_;
  bool wrote_in_place_ = false;
};
