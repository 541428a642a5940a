#include "app/live.h"
#include "app/show.h"
#include "canvas/canvas.h"
#include "render/render.h"
#include "tests/app/demo_fixtures.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace {

// A clock in milliseconds that moves only when told.
struct SteppedClock {
  static inline int64_t now_ms = 0;
  static int64_t count() { return now_ms; }
  static int64_t frequency() { return 1000; }
};
constexpr TimerClock STEPPED_CLOCK{SteppedClock::count, SteppedClock::frequency, nullptr};

// The show on a miniature data set (no scroller).
class ShowTest : public testing::Test {
 protected:
  void SetUp() override {
    write_snow_picture(directory);
    write_stage_pictures(directory);
  }
  void TearDown() override {
    timer_set_clock(nullptr);
    sr_shutdown();
    canvas_screen_free();
  }

  // The show's start as the program makes it.
  static Show start(const ShowSettings& settings) {
    testing::internal::CaptureStdout();  // the missing scroller prints its name
    Show show = show_start(settings);
    testing::internal::GetCapturedStdout();
    return show;
  }
  static Show start_virtual(int fps) {
    ShowSettings settings;
    settings.fps = fps;
    return start(settings);
  }

  static std::vector<uint32_t> screen() { return {screen_canvas.pixels, screen_canvas.pixels + WIDTH * HEIGHT}; }

  const ScratchDirectory scratch{"show", ScratchDirectory::enter};
  const std::filesystem::path directory = scratch.path();
};

int presents = 0;
bool presented_black = false;
int presents_before_film = -1;

// The live start: the black screen shown first, the film readied before the
// clock starts (so its time is not in the first frame), the scenes set up.
TEST_F(ShowTest, StartShowsTheBlackScreenAndStartsTheClockAfterTheFilm) {
  timer_set_clock(&STEPPED_CLOCK);
  SteppedClock::now_ms = 0;
  presents = 0;
  ShowSettings settings;
  settings.present = [] {
    ++presents;
    presented_black = std::all_of(window_canvas.pixels, window_canvas.pixels + WIDTH * WINDOW_HEIGHT,
                                  [](uint32_t p) { return p == 0; });
  };
  settings.prepare_film = [] {
    presents_before_film = presents;
    SteppedClock::now_ms = 5000;  // the film's set-up takes five seconds
  };
  Show show = start(settings);
  EXPECT_EQ(presents, 1);
  EXPECT_TRUE(presented_black);
  EXPECT_EQ(presents_before_film, 1);
  EXPECT_EQ(sr_target.pixels, screen_canvas.pixels) << "the renderer draws into the screen";
  ASSERT_NE(show.scene.picture, nullptr) << "the scenes are set up";
  EXPECT_EQ(show.scene.picture->get().width, STAGE_PICTURES[0].width);

  SteppedClock::now_ms = 5020;
  ASSERT_TRUE(show_step(show));
  EXPECT_FLOAT_EQ(show.clock.running_time, 0.02f);
}

TEST_F(ShowTest, StepsAddOnePeriodAndDrawUntilTheFinalesPass) {
  Show show = start_virtual(10);
  EXPECT_EQ(show.clock.running_time, 0.0f);
  std::fill_n(screen_canvas.pixels, WIDTH * HEIGHT, 0u);
  ASSERT_TRUE(show_step(show));
  EXPECT_EQ(show.clock.frame_timer.delta, 0.1f);
  EXPECT_EQ(show.clock.running_time, 0.1f);
  EXPECT_EQ(screen_canvas.pixels[0], 0xFF808080u) << "the first step draws the scene";

  float sum = 0.1f;
  while (show_step(show)) {
    sum += 0.1f;
    ASSERT_EQ(show.clock.running_time, sum);
    ASSERT_LT(show.clock.running_time, VIDEO_START_TIME);
  }
  EXPECT_GE(show.clock.running_time, VIDEO_START_TIME);
  EXPECT_EQ(show.clock.frame, show_clock_to_finale(10).frame);
  EXPECT_EQ(show.scene.stage, 4);
  EXPECT_NEAR(show.scene.scroll_pos, 15 * 100.0f, 15 * 0.2f);
}

// The show is a value: a copy taken at a moment goes on as the show it was taken from.
TEST_F(ShowTest, ACopyGoesOnAsItsSource) {
  Show show = start_virtual(10);
  while (show.clock.running_time < 35.0f) {
    show_step(show, [](const SceneStep&, const Scene&) {});  // on without drawing
  }
  Show copy = show;
  std::vector<std::vector<uint32_t>> frames;
  for (int frame = 0; frame < 100; ++frame) {  // past the change at 40 s
    ASSERT_TRUE(show_step(show));
    frames.push_back(screen());
  }
  EXPECT_EQ(show.scene.stage, 2);
  for (int frame = 0; frame < 100; ++frame) {
    ASSERT_TRUE(show_step(copy));
    ASSERT_TRUE(screen() == frames[static_cast<std::size_t>(frame)]) << "frame " << frame;
  }
  EXPECT_EQ(copy.clock.running_time, show.clock.running_time);
}

int finales_entered = 0;
void count_finale(ShowClock&, VideoPlayer&) { ++finales_entered; }

// The finale takes over on the first pass whose running time is 100 s or
// more, exactly 100.0 included; that pass neither draws nor presents.
TEST_F(ShowTest, TheFramePassReachingOneHundredSecondsEntersTheFinale) {
  timer_set_clock(&STEPPED_CLOCK);
  ShowSettings settings;
  Show show = start(settings);
  struct Case {
    float running_time;
    int64_t frame_ms;
    float after;
    bool finale;
  };
  VideoPlayer video;
  for (const Case& c :
       {Case{99.5f, 499, 99.999f, false}, Case{99.5f, 500, 100.0f, true}, Case{99.0f, 3000, 102.0f, true}}) {
    SteppedClock::now_ms = 0;
    timer_start(show.clock.frame_timer);
    SteppedClock::now_ms = c.frame_ms;
    show.clock.running_time = c.running_time;
    finales_entered = 0;
    std::fill_n(screen_canvas.pixels, WIDTH * HEIGHT, 0x12345678u);
    live_frame(show, video, count_finale);
    EXPECT_EQ(show.clock.running_time, c.after);
    EXPECT_EQ(finales_entered, c.finale ? 1 : 0) << "at " << c.after;
    EXPECT_EQ(screen_canvas.pixels[370 * WIDTH + 500] == 0x12345678u, c.finale) << "drawn at " << c.after;
  }
}

}  // namespace
