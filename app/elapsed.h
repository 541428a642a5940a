#pragma once

#include <chrono>

// Where the time of a recording or of the timedemo went: each step timed on
// the monotonic clock.
using ElapsedClock = std::chrono::steady_clock;

// Seconds from `start` to now.
inline double elapsed_seconds(ElapsedClock::time_point start) {
  return std::chrono::duration<double>(ElapsedClock::now() - start).count();
}
