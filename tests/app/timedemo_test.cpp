/*
 * Checks the timedemo. It covers the nearest-rank percentile, the text report, and a full headless
 * run of the show on its virtual clock. That run is compared with stepping the same show frame by
 * frame. The scene fixture works in a temporary directory named after the process id, writes the
 * pictures the show loads into it, and restores the working directory afterwards.
 */
#include "app/show.h"
#include "app/timedemo.h"
#include "canvas/canvas.h"
#include "render/render.h"
#include "tests/app/demo_fixtures.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

TEST(TimedemoTest, PercentileByNearestRank) {
  struct Case {
    std::vector<double> values;
    double percent;
    double expected;
  };
  // Built in descending order, so the percentile must sort its input rather than rely on the order
  // it was given.
  const std::vector<double> hundred = [] {
    std::vector<double> v;
    for (int i = 100; i >= 1; --i) {
      v.push_back(i);
    }
    return v;
  }();
  // Nearest rank takes the ceil(p / 100 x n)-th smallest value, or 0 for no values. For example,
  // {4, 1, 3, 2} at 50 takes rank 2, which is 2, and {1, 2, 3, 1000} at 99 takes rank ceil(3.96) =
  // 4, which is 1000.
  const Case cases[] = {
      {{}, 50, 0},
      {{7}, 50, 7},
      {{7}, 99, 7},
      {{4, 1, 3, 2}, 50, 2},  // the lower middle of an even count
      {{5, 1, 4, 2, 3}, 50, 3},
      {hundred, 50, 50},
      {hundred, 99, 99},
      {hundred, 100, 100},
      {{1, 2, 3, 1000}, 99, 1000},  // one slow frame in four is above the 99th percentile's share
  };
  for (const Case& c : cases) {
    EXPECT_EQ(timedemo_percentile(c.values, c.percent), c.expected) << c.values.size() << " values at " << c.percent;
  }
}

TEST(TimedemoTest, ReportGivesFramesWallTimeAverageAndEachStep) {
  TimedemoTimes times;
  times.fps = 30;
  times.windowed = true;
  times.frames = 4;
  times.wall_seconds = 0.002;
  for (std::size_t s = 0; s < TIMEDEMO_STEP_COUNT; ++s) {
    // Steps apart by their size: step s takes (s + 1) x 10, 20, 30, 400 us.
    for (double us : {30.0, 10.0, 400.0, 20.0}) {
      // The four times sorted are 10, 20, 30 and 400 x (s + 1). The median is the lower middle, 20
      // x (s + 1), and the 99th percentile is 400 x (s + 1). The average is 4 frames / 0.002 s =
      // 2000.
      times.step_seconds[s].push_back(static_cast<double>(s + 1) * us * 1e-6);
    }
  }
  EXPECT_EQ(timedemo_report(times),
            "tuk timedemo: the scenes at 30 frames a second of show time, presented through the window\n"
            "frames drawn: 4\n"
            "wall time: 0.002 s\n"
            "average: 2000.0 frames a second\n"
            "step              median us    99th % us\n"
            "background             20.0        400.0\n"
            "picture                40.0        800.0\n"
            "snowfall               60.0       1200.0\n"
            "scroller               80.0       1600.0\n"
            "conversion            100.0       2000.0\n"
            "presentation          120.0       2400.0\n");

  times.windowed = false;
  // Headless: the first line changes, and a step with no times prints dashes in place of numbers.
  times.step_seconds[TIMEDEMO_PRESENTATION].clear();
  const std::string headless = timedemo_report(times);
  EXPECT_EQ(headless.substr(0, headless.find('\n')),
            "tuk timedemo: the scenes at 30 frames a second of show time, headless, nothing presented");
  EXPECT_NE(headless.find("\npresentation              -            -\n"), std::string::npos) << headless;
}

// The timedemo on the show's clock, headless, on a miniature data set.
class TimedemoSceneTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run in parallel out of each other's directories.
    directory = std::filesystem::temp_directory_path() / ("tuk_timedemo_" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory);
    previous_directory = std::filesystem::current_path();
    std::filesystem::current_path(directory);
    write_snow_picture(directory);
    write_stage_pictures(directory);
  }
  void TearDown() override {
    // The renderer is shut down before the screen is freed, and the old directory is restored
    // before the temporary one is removed.
    sr_shutdown();
    canvas_screen_free();
    std::filesystem::current_path(previous_directory);
    std::filesystem::remove_all(directory);
  }

  // The show from its start on the virtual clock, as the program starts it.
  static Show start_show(int fps) {
    testing::internal::CaptureStdout();  // the missing scroller prints its name
    ShowSettings settings;
    settings.fps = fps;
    Show show = show_start(settings);
    // The captured output is thrown away, so the scroller's message does not reach the test log.
    testing::internal::GetCapturedStdout();
    return show;
  }

  std::filesystem::path directory;
  std::filesystem::path previous_directory;
};

TEST_F(TimedemoSceneTest, DrawsEveryFrameOfTheShowsClockAsTheClockItselfDoes) {
  constexpr int FPS = 10;
  Show show = start_show(FPS);
  const TimedemoTimes times = timedemo_measure(show, false);
  EXPECT_TRUE(show_finale_reached(show.clock));
  EXPECT_EQ(show.scene.stage, 4);
  // The frame count on reaching the finale, less one, because the finale's own pass draws nothing.
  const int64_t frames = show_clock_to_finale(FPS).frame - 1;  // the finale's pass draws nothing
  EXPECT_EQ(times.fps, FPS);
  EXPECT_EQ(times.frames, frames);
  EXPECT_GT(times.wall_seconds, 0);
  EXPECT_FALSE(times.windowed);
  // Every step except presentation has one time per drawn frame, and presentation is left empty
  // when headless.
  for (std::size_t s = 0; s < TIMEDEMO_PRESENTATION; ++s) {
    EXPECT_EQ(times.step_seconds[s].size(), static_cast<std::size_t>(frames)) << TIMEDEMO_STEPS[s];
  }
  EXPECT_TRUE(times.step_seconds[TIMEDEMO_PRESENTATION].empty());
  const std::vector<uint32_t> timed(screen_canvas.pixels, screen_canvas.pixels + WIDTH * HEIGHT);

  // The same show stepped frame by frame: the same last frame.
  Show stepped = start_show(FPS);
  int64_t drawn = 0;
  // show_step returns true for each frame it draws, so drawn counts the same frames the timedemo
  // measured.
  while (show_step(stepped)) {
    ++drawn;
  }
  EXPECT_EQ(drawn, frames);
  // Equal last frames show that the timing does not change what the show draws.
  EXPECT_TRUE(std::equal(timed.begin(), timed.end(), screen_canvas.pixels)) << "the last frames differ";
}

}  // namespace
