/*
 * Turns a swappable tick counter into the live show's frame times. timer_start fixes the origin
 * and the seconds per count, timer_elapsed reads at double precision, and timer_tick stores deltas
 * in single precision. Each of them reads the single clock_source, so timer_set_clock belongs
 * before timer_start.
 */
#include "app/timer.h"

#include <chrono>
#include <thread>

namespace {

int64_t steady_count() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

int64_t steady_frequency() {
  using Period = std::chrono::steady_clock::period;
  // Counts per second come from the tick period's ratio: a period of 1/1000000000 second gives
  // 1000000000.
  return Period::den / Period::num;
}

void steady_sleep(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

constexpr TimerClock steady_clock_source{steady_count, steady_frequency, steady_sleep};
const TimerClock* clock_source = &steady_clock_source;

}  // namespace

void timer_set_clock(const TimerClock* clock) { clock_source = clock ? clock : &steady_clock_source; }

void timer_start(FrameTimer& timer) {
  timer.seconds_per_count = 1.0 / static_cast<double>(clock_source->frequency());
  timer.start_count = clock_source->count();
  timer.last_time = static_cast<float>(timer_elapsed(timer));
  timer.delta = 0;
}

double timer_elapsed(const FrameTimer& timer) {
  return static_cast<double>(clock_source->count() - timer.start_count) * timer.seconds_per_count;
}

void timer_tick(FrameTimer& timer) {
  double now = 0;
  do {
    now = timer_elapsed(timer);
    timer.now_time = static_cast<float>(now);
  } while (now == static_cast<double>(timer.last_time));
  timer.delta = static_cast<float>(now - static_cast<double>(timer.last_time));
  timer.last_time = static_cast<float>(now);
  timer.fps = static_cast<float>(1.0 / static_cast<double>(timer.delta));
}

void timer_sleep(double seconds) { clock_source->sleep(seconds); }
