#include "app/demo.h"
#include "app/scene.h"
#include "app/show_clock.h"
#include "app/timer.h"
#include "canvas/canvas.h"
#include "render/render.h"
#include "tests/app/demo_fixtures.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr uint64_t MS = 1'000'000;
constexpr uint64_t SECOND = 1000 * MS;

TEST(ShowClockTest, FinaleStartsOnThePassWhoseSingleSumReaches100) {
  // Frame periods added in single precision: 0.1f sums to just under 100 after
  // 1000 passes, 1/60 to just over after 6000, whole and binary fractions
  // exactly.
  struct Case {
    int fps;
    int64_t frame;
  };
  for (const Case& c : {Case{1, 100}, Case{5, 501}, Case{7, 700}, Case{10, 1001}, Case{60, 6000}, Case{64, 6400}}) {
    EXPECT_EQ(show_finale_frame(static_cast<float>(1.0 / c.fps)), c.frame) << c.fps << " frames a second";
  }
}

TEST(ShowClockTest, FinalePlaysLikeTheLiveLoop) {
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
    float running = c.entry;
    EXPECT_EQ(show_finale_passes(running, PERIOD, c.film), c.passes) << c.entry << " " << c.film;
    EXPECT_FLOAT_EQ(running, c.running_after) << c.entry << " " << c.film;
  }

  // A film that cannot play: every tick is one frame period, about 40 s of
  // them (the single-precision sum decides the last one).
  float running = 100.0f + PERIOD;
  const int passes = show_finale_passes(running, PERIOD, 0.0f);
  EXPECT_NEAR(passes, 40 * 60, 2);
  EXPECT_GE(running, VIDEO_END_TIME);
  EXPECT_LT(running, VIDEO_END_TIME + PERIOD);
}

TEST(ShowClockTest, TimelinePlacesTheHeldFrameAndEveryPlayback) {
  // 10 frames a second, a 2 s film: the finale's pass is frame 1001 (at
  // 100.1 s), the first playback starts a period later at 100.2 s, and the
  // running time tested before the passes (100.1, 100.2, 102.2, ...) allows
  // 21 of them: the program exits at 142.2 s.
  const ShowTimeline timeline = show_timeline(10, 2 * SECOND);
  EXPECT_EQ(timeline.finale_frame, 1001);
  EXPECT_EQ(timeline.passes, 21);
  EXPECT_EQ(timeline.first_pass_start, 100200 * MS);
  EXPECT_EQ(timeline.end, 142200 * MS);
  EXPECT_EQ(timeline.frame_count, 1422);

  struct Case {
    int64_t frame;
    ShowPicture picture;
    int pass;
    uint64_t film_time;
  };
  const Case cases[] = {
      {0, ShowPicture::scene, 0, 0},
      {1000, ShowPicture::scene, 0, 0},
      {1001, ShowPicture::held, 0, 0},
      {1002, ShowPicture::film, 1, 0},
      {1021, ShowPicture::film, 1, 1900 * MS},
      {1022, ShowPicture::film, 2, 0},
      {1421, ShowPicture::film, 21, 1900 * MS},
  };
  for (const Case& c : cases) {
    const ShowFrame shown = show_timeline_frame(timeline, c.frame);
    EXPECT_EQ(shown.picture, c.picture) << "frame " << c.frame;
    EXPECT_EQ(shown.pass, c.pass) << "frame " << c.frame;
    EXPECT_EQ(shown.film_time, c.film_time) << "frame " << c.frame;
  }
}

TEST(ShowClockTest, PlaybacksBetweenFramesAndFilmsThatCannotPlay) {
  // 7 frames a second, a 1 s film: playbacks start at (700 + 1) / 7 s, then
  // every second, between frames; each frame shows the film where its own
  // time has got to.
  const ShowTimeline sevens = show_timeline(7, SECOND);
  ASSERT_EQ(sevens.finale_frame, 700);
  EXPECT_EQ(sevens.first_pass_start, show_frame_time(7, 701));
  for (int64_t frame = 701; frame < sevens.frame_count; ++frame) {
    const ShowFrame shown = show_timeline_frame(sevens, frame);
    ASSERT_EQ(shown.picture, ShowPicture::film);
    EXPECT_EQ(show_pass_start(sevens, shown.pass) + shown.film_time, show_frame_time(7, frame));
    EXPECT_LT(shown.film_time, SECOND);
  }
  EXPECT_EQ(show_timeline_frame(sevens, 708).pass, 2);
  EXPECT_EQ(show_timeline_frame(sevens, 708).film_time, show_frame_time(7, 708) - show_frame_time(7, 701) - SECOND);

  // No film: the last scene frame stays while the passes tick a period each.
  const ShowTimeline none = show_timeline(10, 0);
  EXPECT_NEAR(none.passes, 400, 1);  // 100.1 s up to 140 s, a tenth at a time
  EXPECT_EQ(none.frame_count, none.finale_frame + none.passes);
  EXPECT_EQ(show_timeline_frame(none, none.frame_count - 1).picture, ShowPicture::held);

  // At 1 frame a second the running time reaches 100.0 exactly: the program
  // exits on that pass, as live, and the recording ends there.
  const ShowTimeline ones = show_timeline(1, 20 * SECOND);
  EXPECT_EQ(ones.passes, 0);
  EXPECT_EQ(ones.end, 100 * SECOND);
  EXPECT_EQ(ones.frame_count, 100);
}

TEST(ShowClockTest, SoundOfEveryFrameStartsAtItsRoundedSample) {
  struct Case {
    int fps;
    int64_t frame;
    int64_t sample;
  };
  for (const Case& c : {Case{60, 1, 800}, Case{60, 6000, 4'800'000}, Case{7, 1, 6857}, Case{7, 3, 20571},
                        Case{7, 5, 34286}, Case{7, 7, 48000}, Case{30, 1, 1600}}) {
    EXPECT_EQ(show_sample_position(c.fps, 48000, c.frame), c.sample) << c.fps << " " << c.frame;
  }
}

// The clock driving the real scenes, on a miniature data set.
class ShowClockSceneTest : public testing::Test {
 protected:
  void SetUp() override {
    directory = std::filesystem::temp_directory_path() / ("tuk_show_clock_" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory);
    previous_directory = std::filesystem::current_path();
    std::filesystem::current_path(directory);
    write_snow_picture(directory);
    write_stage_pictures(directory);
    canvas_screen_init();
    sr_init();
    sr_enable(SR_TEXTURE);
    sr_enable(SR_RESERVED_1002);
    scene_stage = 0;
    scene_scroll_pos = 0;
    std::srand(1);
    testing::internal::CaptureStdout();  // the missing scroller prints its name
    scene_setup();
    testing::internal::GetCapturedStdout();
  }
  void TearDown() override {
    scene_picture = OwnedCanvas();
    scene_scroller = OwnedCanvas();
    sr_shutdown();
    canvas_screen_free();
    std::filesystem::current_path(previous_directory);
    std::filesystem::remove_all(directory);
  }

  std::filesystem::path directory;
  std::filesystem::path previous_directory;
};

TEST_F(ShowClockSceneTest, StepsAddOnePeriodAndDrawUntilTheFinalesPass) {
  ShowClock clock = show_clock_start(10);
  EXPECT_EQ(running_time, 0.0f);
  std::fill_n(screen_canvas.pixels, WIDTH * HEIGHT, 0u);
  ASSERT_TRUE(show_clock_step(clock));
  EXPECT_EQ(frame_timer.delta, 0.1f);
  EXPECT_EQ(running_time, 0.1f);
  EXPECT_EQ(screen_canvas.pixels[0], 0xFF808080u) << "the first step draws the scene";

  float sum = 0.1f;
  while (show_clock_step(clock)) {
    sum += 0.1f;
    ASSERT_EQ(running_time, sum);
    ASSERT_LT(running_time, VIDEO_START_TIME);
  }
  EXPECT_GE(running_time, VIDEO_START_TIME);
  EXPECT_EQ(clock.frame, show_finale_frame(0.1f));
  EXPECT_EQ(scene_stage, 4);
  EXPECT_NEAR(scene_scroll_pos, 15 * 100.0f, 15 * 0.2f);
}

}  // namespace
