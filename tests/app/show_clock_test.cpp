#include "app/show_clock.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// A clock in milliseconds that moves only when told.
struct SteppedClock {
  static inline int64_t now_ms = 0;
  static int64_t count() { return now_ms; }
  static int64_t frequency() { return 1000; }
};

TEST(ShowClockTest, TheVirtualClockAddsOnePeriodATickInSinglePrecision) {
  ShowClock clock = show_clock_virtual(10);
  EXPECT_EQ(clock.running_time, 0.0f);
  float sum = 0;
  for (int tick = 1; tick <= 1000; ++tick) {
    show_clock_tick(clock);
    sum += 0.1f;
    ASSERT_EQ(clock.frame_timer.delta, 0.1f);
    ASSERT_EQ(clock.running_time, sum) << "tick " << tick;
  }
  EXPECT_EQ(clock.frame, 1000);
  // A playback waited for: the next tick measures it, the one after is one
  // period again.
  show_clock_wait(clock, 20.0f);
  show_clock_tick(clock);
  EXPECT_EQ(clock.frame_timer.delta, 20.0f);
  EXPECT_EQ(clock.running_time, sum + 20.0f);
  show_clock_tick(clock);
  EXPECT_EQ(clock.frame_timer.delta, 0.1f);
}

TEST(ShowClockTest, TheLiveClockAddsWhatTheFrameTimerMeasures) {
  static constexpr TimerClock clock_source{SteppedClock::count, SteppedClock::frequency, nullptr};
  timer_set_clock(&clock_source);
  SteppedClock::now_ms = 0;
  ShowClock clock = show_clock_live();
  timer_start(clock.frame_timer);
  for (const int64_t now_ms : {3000, 3020, 3045}) {
    SteppedClock::now_ms = now_ms;
    show_clock_tick(clock);
  }
  EXPECT_NEAR(clock.frame_timer.delta, 0.025f, 1e-6f);
  EXPECT_NEAR(clock.running_time, 3.045f, 1e-6f);
  EXPECT_EQ(clock.frame, 3);
  timer_set_clock(nullptr);
}

TEST(ShowClockTest, FinaleStartsOnTheTickWhoseSingleSumReaches100) {
  // Frame periods added in single precision: 0.1f sums to just under 100 after
  // 1000 ticks, 1/60 to just over after 6000, whole and binary fractions
  // exactly.
  struct Case {
    int fps;
    int64_t frame;
  };
  for (const Case& c : {Case{1, 100}, Case{5, 501}, Case{7, 700}, Case{10, 1001}, Case{60, 6000}, Case{64, 6400}}) {
    const ShowClock clock = show_clock_to_finale(c.fps);
    EXPECT_EQ(clock.frame, c.frame) << c.fps << " frames a second";
    EXPECT_TRUE(show_finale_reached(clock));
  }
}

TEST(ShowClockTest, FinalePlaysWhileTheTimeTestedBeforeEachPlaybackIsInRange) {
  constexpr float PERIOD = 1.0f / 60;
  struct Case {
    float entry;
    float film;
    int passes;
    float running_after;
  };
  const Case cases[] = {
      // Tested before the passes: about 100, 100, 130, 160 for a 30 s film.
      {100.01f, 30.0f, 3, 100.01f + PERIOD + 30.0f + 30.0f},
      {100.01f, 50.0f, 2, 100.01f + PERIOD + 50.0f},
      {100.01f, 15.0f, 4, 100.01f + PERIOD + 15.0f + 15.0f + 15.0f},
      // Exactly 100, or already 140: nothing plays.
      {100.0f, 20.0f, 0, 100.0f},
      {140.0f, 20.0f, 0, 140.0f},
      {150.0f, 20.0f, 0, 150.0f},
  };
  for (const Case& c : cases) {
    ShowClock clock = show_clock_virtual(60);
    clock.running_time = c.entry;
    EXPECT_EQ(show_finale_playbacks(clock, c.film), c.passes) << c.entry << " " << c.film;
    EXPECT_FLOAT_EQ(clock.running_time, c.running_after) << c.entry << " " << c.film;
  }

  // A film that cannot play: every tick is one frame period, about 40 s of
  // them (the single-precision sum decides the last one).
  ShowClock clock = show_clock_virtual(60);
  clock.running_time = 100.0f + PERIOD;
  const int passes = show_finale_playbacks(clock, 0.0f);
  EXPECT_NEAR(passes, 40 * 60, 2);
  EXPECT_GE(clock.running_time, VIDEO_END_TIME);
  EXPECT_LT(clock.running_time, VIDEO_END_TIME + PERIOD);
}

// The rule as a caller that does not block applies it: once on entering the
// finale, then whenever a playback has ended.
TEST(ShowClockTest, TheFinalesRuleTicksBeforeEachPlaybackAndEndsOnTheFirstNo) {
  ShowClock clock = show_clock_virtual(10);
  clock.running_time = 120.0f;
  ASSERT_TRUE(show_finale_next(clock));  // entered: the first tick, one period
  EXPECT_FLOAT_EQ(clock.running_time, 120.1f);
  show_clock_wait(clock, 19.0f);         // the first playback
  ASSERT_TRUE(show_finale_next(clock));  // 120.1 tested, then 19 s added
  EXPECT_FLOAT_EQ(clock.running_time, 139.1f);
  show_clock_wait(clock, 19.0f);
  ASSERT_TRUE(show_finale_next(clock));  // 139.1 still below the end
  EXPECT_FLOAT_EQ(clock.running_time, 158.1f);
  const int64_t ticks = clock.frame;
  EXPECT_FALSE(show_finale_next(clock));
  EXPECT_EQ(clock.frame, ticks) << "no tick once the show ends";
  EXPECT_FLOAT_EQ(clock.running_time, 158.1f);
}

}  // namespace
