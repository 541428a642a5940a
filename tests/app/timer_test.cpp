/*
 * Checks FrameTimer against a scripted counter, installed with timer_set_clock, and then once
 * against the real clock. script() resets the counter's static state before each test. The fixture
 * installs the scripted counter in SetUp and puts the default back with nullptr in TearDown, so
 * the last test uses the real clock.
 */
#include "app/timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace {

// A scripted counter: each read returns the next value, the last one repeats.
struct ScriptedClock {
  static inline std::vector<int64_t> counts;
  static inline std::size_t reads = 0;
  static inline int64_t frequency_value = 1000;

  static int64_t count() {
    // Past the end of the script the last value repeats, and reads still counts every call. This
    // lets a test see how often a timer spinning on an unmoved clock reads it.
    const int64_t value = counts[std::min(reads, counts.size() - 1)];
    ++reads;
    return value;
  }
  static int64_t frequency() { return frequency_value; }

  static void script(int64_t frequency, std::vector<int64_t> values) {
    frequency_value = frequency;
    counts = std::move(values);
    reads = 0;
  }
};

class TimerTest : public testing::Test {
 protected:
  void SetUp() override {
    // Static and constexpr, so the pointer given to timer_set_clock stays valid after SetUp
    // returns. No sleep function is supplied.
    static constexpr TimerClock clock{ScriptedClock::count, ScriptedClock::frequency, nullptr};
    timer_set_clock(&clock);
  }
  void TearDown() override { timer_set_clock(nullptr); }
  FrameTimer timer;
};

TEST_F(TimerTest, StartReadsTheClockAndZeroesDelta) {
  // Start reads twice: 5000 becomes start_count, and 5001, one count later, gives a last_time of 1
  // / 1000 s.
  ScriptedClock::script(1000, {5000, 5001});
  timer.delta = 3;
  timer.fps = 7;
  timer_start(timer);
  EXPECT_EQ(timer.start_count, 5000);
  EXPECT_DOUBLE_EQ(timer.seconds_per_count, 0.001);
  EXPECT_FLOAT_EQ(timer.last_time, 0.001f);
  EXPECT_EQ(timer.delta, 0.0f);
  EXPECT_EQ(timer.fps, 7.0f);  // left as it was
}

TEST_F(TimerTest, TicksTwentyMillisecondsApart) {
  // Start reads 0 and 0, then the ticks read 20 and 40 ms, giving delta 0.02 and fps 1 / 0.02 =
  // 50.
  ScriptedClock::script(1000, {0, 0, 20, 40});
  timer_start(timer);
  timer_tick(timer);
  EXPECT_FLOAT_EQ(timer.delta, 0.02f);
  EXPECT_NEAR(timer.fps, 50.0f, 1e-3);
  timer_tick(timer);
  EXPECT_FLOAT_EQ(timer.delta, 0.02f);
  EXPECT_FLOAT_EQ(timer.last_time, 0.04f);
  EXPECT_FLOAT_EQ(timer.now_time, 0.04f);
}

TEST_F(TimerTest, UnmovedClockGivesTheRoundingDifferenceAtOnce) {
  // One third of a second is not a float: the second tick sees the full-precision
  // reading differ from the stored one and returns without spinning.
  ScriptedClock::script(3, {0, 0, 1});
  timer_start(timer);
  timer_tick(timer);
  const std::size_t reads_before = ScriptedClock::reads;
  timer_tick(timer);
  EXPECT_EQ(ScriptedClock::reads, reads_before + 1);
  // The expected delta is exact 1/3 minus its float rounding: tiny, but not zero.
  const double expected = 1.0 / 3.0 - static_cast<double>(static_cast<float>(1.0 / 3.0));
  EXPECT_EQ(timer.delta, static_cast<float>(expected));
  EXPECT_NE(timer.delta, 0.0f);
  EXPECT_LT(std::fabs(timer.delta), 1e-7f);
}

TEST_F(TimerTest, SpinsWhileAnExactReadingHasNotMoved) {
  // At 4 counts a second, the first tick reads 2 (0.5 s). The second tick reads 2 three times,
  // then 3, giving 0.75 - 0.5 = 0.25 s and fps 4. That is seven reads in all, counting the two at
  // start.
  ScriptedClock::script(4, {0, 0, 2, 2, 2, 2, 3});
  timer_start(timer);
  timer_tick(timer);  // 0.5 s, exactly representable
  EXPECT_FLOAT_EQ(timer.delta, 0.5f);
  timer_tick(timer);  // reads 2, 2, 2 before the clock moves to 3
  EXPECT_EQ(ScriptedClock::reads, 7u);
  EXPECT_FLOAT_EQ(timer.delta, 0.25f);
  EXPECT_FLOAT_EQ(timer.fps, 4.0f);
}

// Runs on the real clock, because TearDown removed the scripted one. The 5 s upper bound leaves
// room for a slow machine.
TEST(TimerMonotonicClock, MeasuresRealSleep) {
  FrameTimer timer;
  timer_start(timer);
  EXPECT_LT(timer.last_time, 0.01f);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  timer_tick(timer);
  EXPECT_GE(timer.delta, 0.019f);
  EXPECT_LT(timer.delta, 5.0f);
}

}  // namespace
