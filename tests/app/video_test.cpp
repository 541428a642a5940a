#include "app/timer.h"
#include "app/video.h"
#include "display/display.h"
#include "display/display_sdl.h"
#include "tests/support/film_messages.h"
#include "tests/support/scratch_directory.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A clock in milliseconds that moves when a fake playback or a sleep says so,
// and, when asked, by a millisecond at every reading.
struct FakeClock {
  static inline int64_t now_ms = 0;
  static inline int64_t ms_per_reading = 0;
  static inline int64_t slept_ms = 0;
  static int64_t count() {
    now_ms += ms_per_reading;
    return now_ms;
  }
  static int64_t frequency() { return 1000; }
  static void sleep(double seconds) {
    const auto ms = static_cast<int64_t>(seconds * 1000.0 + 0.5);
    now_ms += ms;
    slept_ms += ms;
  }
};

// The finale's clock.
ShowClock finale_clock;

struct FakePlayback {
  static inline int64_t length_ms = 0;
  static inline std::vector<float> running_times;  // as each playback began

  static void play(VideoPlayer&) {
    running_times.push_back(finale_clock.running_time);
    FakeClock::now_ms += length_ms;
  }
};

// Registered with atexit, so that a finale's child says where it ended.
void say_where_the_finale_was_left() { std::fprintf(stderr, "left the finale at %.3f\n", finale_clock.running_time); }

class VideoFinaleTest : public testing::Test {
 protected:
  void SetUp() override {
    static constexpr TimerClock fake_clock{FakeClock::count, FakeClock::frequency, FakeClock::sleep};
    timer_set_clock(&fake_clock);
    FakeClock::ms_per_reading = 0;
    FakeClock::slept_ms = 0;
    FakePlayback::running_times.clear();
  }
  void TearDown() override { timer_set_clock(nullptr); }

  // The frame loop has just ticked and reached `entry`; a millisecond passes
  // before the finale's first tick.
  static void enter_finale_at(float entry, double video_seconds) {
    FakeClock::now_ms = 0;
    finale_clock = show_clock_live();
    timer_start(finale_clock.frame_timer);
    FakeClock::now_ms = 1;
    finale_clock.running_time = entry;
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
    EXPECT_EQ(video_replay(finale_clock, player, FakePlayback::play), c.playbacks)
        << "entered at " << c.entry << " with a " << c.video_seconds << " s video";
  }
}

TEST_F(VideoFinaleTest, EachTickMeasuresThePlaybackBeforeIt) {
  enter_finale_at(100.001f, 30.0);
  video_replay(finale_clock, player, FakePlayback::play);
  ASSERT_EQ(FakePlayback::running_times.size(), 3u);
  EXPECT_NEAR(FakePlayback::running_times[0], 100.002f, 1e-4);  // only the millisecond
  EXPECT_NEAR(FakePlayback::running_times[1], 130.002f, 1e-4);
  EXPECT_NEAR(FakePlayback::running_times[2], 160.002f, 1e-4);
  EXPECT_NEAR(finale_clock.running_time, 160.002f, 1e-4);
}

TEST_F(VideoFinaleTest, EndsTheProcessWithStatusZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        player.media = media_open("no-such-dir/dance.avi");
        enter_finale_at(120.0f, 30.0);
        std::atexit(say_where_the_finale_was_left);
        video_finale(finale_clock, player, FakePlayback::play);
      },
      testing::ExitedWithCode(0), "left the finale at 150\\.001");
}

// The clock also creeps on by itself, so that a finale that never slept
// would still end.
TEST_F(VideoFinaleTest, AFailedPlayerWaitsOnTheClockAndEndsAtTheSameBound) {
  player.media = media_open("no-such-dir/dance.avi");
  FakeClock::ms_per_reading = 1;
  enter_finale_at(139.9f, 0.0);
  const int playbacks = video_replay(finale_clock, player, video_play_from_start);
  EXPECT_GE(finale_clock.running_time, VIDEO_END_TIME);
  EXPECT_LT(finale_clock.running_time, VIDEO_END_TIME + 0.1f);
  // Every pass gave the processor up for a short while.
  ASSERT_GE(playbacks, 2);
  const double slept_per_pass = static_cast<double>(FakeClock::slept_ms) / playbacks;
  EXPECT_GE(slept_per_pass, 1.0);
  EXPECT_LE(slept_per_pass, 50.0);
}

// A film that is there but cannot be played is named once, however many
// playbacks fail; a missing one is named with the data set, not here.
TEST_F(VideoFinaleTest, AFilmThatCannotBePlayedIsNamedOnceAndAMissingOneNotHere) {
  const ScratchDirectory scratch("video");
  const std::filesystem::path noise = scratch.path() / "dance.avi";
  std::ofstream(noise) << "RIFF, but nothing a demuxer could read";
  struct Case {
    std::filesystem::path path;
    std::string message;
  };
  for (const Case& c :
       {Case{noise, std::string("tuk: dance.avi: not a film that can be played: ") + FILM_MESSAGES.noise + "\n"},
        Case{scratch.path() / "missing.avi", ""}}) {
    VideoPlayer film;
    film.path = c.path.string();
    film.media = media_open(film.path.c_str());
    testing::internal::CaptureStderr();
    video_play_from_start(film);
    video_play_from_start(film);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.path;
  }
}

// Ways to end the program from outside, queued before the finale starts.
struct QuitCase {
  const char* what;
  void (*queue)();
};
void PrintTo(const QuitCase& c, std::ostream* out) { *out << c.what; }

void push(SDL_Event event) { SDL_PushEvent(&event); }

class FailedPlayerQuit : public VideoFinaleTest, public testing::WithParamInterface<QuitCase> {};

// The clock creeps on by itself here, so a finale that ignored the window
// would still reach its end bound and say so.
TEST_P(FailedPlayerQuit, EndsTheProgramAtOnceWithStatusZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (display_open("tuk", 512, 384) == 0) {
          std::_Exit(2);
        }
        player.media = media_open("no-such-dir/dance.avi");
        FakeClock::ms_per_reading = 1;
        enter_finale_at(100.001f, 0.0);
        std::atexit(say_where_the_finale_was_left);
        GetParam().queue();
        video_finale(finale_clock, player);
      },
      testing::ExitedWithCode(0), "left the finale at 100\\.0");
}

INSTANTIATE_TEST_SUITE_P(Queued, FailedPlayerQuit,
                         testing::Values(QuitCase{"Escape",
                                                  [] {
                                                    SDL_Event event{};
                                                    event.type = SDL_KEYDOWN;
                                                    event.key.state = SDL_PRESSED;
                                                    event.key.keysym.sym = SDLK_ESCAPE;
                                                    push(event);
                                                  }},
                                         QuitCase{"WindowClose",
                                                  [] {
                                                    SDL_Event event{};
                                                    event.type = SDL_WINDOWEVENT;
                                                    event.window.event = SDL_WINDOWEVENT_CLOSE;
                                                    event.window.windowID = SDL_GetWindowID(display_sdl_window());
                                                    push(event);
                                                  }},
                                         QuitCase{"Sigint", [] { std::raise(SIGINT); }},
                                         QuitCase{"Sigterm", [] { std::raise(SIGTERM); }}),
                         [](const testing::TestParamInfo<QuitCase>& param) { return param.param.what; });

// Every wait of a missing video ends at once, so the real clock carries the
// running time to the end bound.
TEST(VideoFinale, MissingVideoRunsToTheEndBoundAndExits) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        VideoPlayer player;
        player.media = media_open("no-such-dir/dance.avi");
        finale_clock = show_clock_live();
        timer_start(finale_clock.frame_timer);
        finale_clock.running_time = VIDEO_END_TIME - 0.05f;
        std::atexit(say_where_the_finale_was_left);
        video_finale(finale_clock, player);
      },
      testing::ExitedWithCode(0), "left the finale at 140\\.");
}

}  // namespace
