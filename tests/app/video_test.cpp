#include "app/demo.h"
#include "app/timer.h"
#include "app/video.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A clock in milliseconds that moves only when a fake playback says so.
struct FakeClock {
  static inline int64_t now_ms = 0;
  static int64_t count() { return now_ms; }
  static int64_t frequency() { return 1000; }
};

struct FakePlayback {
  static inline int64_t length_ms = 0;
  static inline std::vector<float> running_times;  // as each playback began

  static void play(VideoPlayer&) {
    running_times.push_back(running_time);
    FakeClock::now_ms += length_ms;
  }
};

class VideoFinaleTest : public testing::Test {
 protected:
  void SetUp() override {
    static constexpr TimerClock clock{FakeClock::count, FakeClock::frequency};
    timer_set_clock(&clock);
    FakePlayback::running_times.clear();
  }
  void TearDown() override { timer_set_clock(nullptr); }

  // The frame loop has just ticked and reached `entry`; a millisecond passes
  // before the finale's first tick.
  static void enter_finale_at(float entry, double video_seconds) {
    FakeClock::now_ms = 0;
    timer_start(frame_timer);
    FakeClock::now_ms = 1;
    running_time = entry;
    FakePlayback::length_ms = static_cast<int64_t>(video_seconds * 1000.0);
  }

  VideoPlayer player;
};

TEST_F(VideoFinaleTest, ReplaysWhileTheTimeTestedBeforeEachPassIsInRange) {
  struct Case {
    float entry;
    double video_seconds;
    int playbacks;
  };
  for (const Case& c : {Case{100.001f, 30.0, 3}, Case{100.001f, 50.0, 2}, Case{100.001f, 15.0, 4}, Case{139.9f, 1.0, 2},
                        Case{100.0f, 30.0, 0}, Case{140.0f, 30.0, 0}, Case{150.0f, 30.0, 0}}) {
    enter_finale_at(c.entry, c.video_seconds);
    EXPECT_EQ(video_replay(player, FakePlayback::play), c.playbacks)
        << "entered at " << c.entry << " with a " << c.video_seconds << " s video";
  }
}

TEST_F(VideoFinaleTest, EachTickMeasuresThePlaybackBeforeIt) {
  enter_finale_at(100.001f, 30.0);
  video_replay(player, FakePlayback::play);
  ASSERT_EQ(FakePlayback::running_times.size(), 3u);
  EXPECT_NEAR(FakePlayback::running_times[0], 100.002f, 1e-4);  // only the millisecond
  EXPECT_NEAR(FakePlayback::running_times[1], 130.002f, 1e-4);
  EXPECT_NEAR(FakePlayback::running_times[2], 160.002f, 1e-4);
  EXPECT_NEAR(running_time, 160.002f, 1e-4);
}

TEST_F(VideoFinaleTest, EndsTheProcessWithStatusZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        player.media = media_open("no-such-dir/dance.avi");
        enter_finale_at(120.0f, 30.0);
        video_finale(player, FakePlayback::play);
      },
      testing::ExitedWithCode(0), "");
}

// Every wait of a missing video ends at once, so the real clock carries the
// running time to the end bound.
TEST(VideoFinale, MissingVideoRunsToTheEndBoundAndExits) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        VideoPlayer player;
        player.media = media_open("no-such-dir/dance.avi");
        timer_start(frame_timer);
        running_time = VIDEO_END_TIME - 0.05f;
        video_finale(player);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
