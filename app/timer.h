#pragma once

#include <cstdint>

// Measures real time for the live show on the monotonic clock. The stored
// times are single precision, as the show's clock accumulates them. The show
// keeps its one instance, frame_timer, in its clock (app/show_clock.h).
struct FrameTimer {
  int64_t start_count = 0;
  float fps = 0;
  float last_time = 0;  // seconds since start at the last tick
  float now_time = 0;   // latest reading taken while ticking
  float delta = 0;      // seconds between the last two ticks
  double seconds_per_count = 0;
};

void timer_start(FrameTimer& timer);
// Seconds since timer_start at full precision.
double timer_elapsed(const FrameTimer& timer);
// Advances one frame; spins until the clock has moved past last_time.
void timer_tick(FrameTimer& timer);

// Waits about `seconds` on the timer's clock, giving the processor up meanwhile.
void timer_sleep(double seconds);

// The clock the timer reads: a count and its counts per second, and a way to
// let time pass on it. Tests swap in a clock of their own (one that is never
// asked to sleep may leave `sleep` null); null restores the monotonic clock.
struct TimerClock {
  int64_t (*count)();
  int64_t (*frequency)();
  void (*sleep)(double seconds);
};
void timer_set_clock(const TimerClock* clock);
