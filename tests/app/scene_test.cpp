/*
 * Exercises the show's scene drawing through screen_canvas pixels. SetUp writes the snow and stage
 * pictures into a scratch directory, and start_scene optionally adds a scroll.png before
 * show_start builds the show. Each test then calls scene_frame with a running time and step and
 * checks pixels: grey left of column 256, a black divider at 256, and white right of it holding
 * the current stage's picture, with snow and scroller on the left. TearDown releases the show,
 * renderer and canvas, so every test starts over.
 */
#include "app/show.h"
#include "canvas/canvas.h"
#include "render/render.h"
#include "tests/app/demo_fixtures.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t GREY = 0xFF808080;
constexpr uint32_t WHITE = 0xFFFFFFFF;
constexpr uint32_t BLACK = 0xFF000000;
constexpr int DIVIDER = 256;

// Missing writes no scroll.png; Coded and Barred write one from different pixel functions, Barred
// with write_png's final flag set.
enum class Scroller { Missing, Coded, Barred };

class SceneTest : public testing::Test {
 protected:
  void SetUp() override {
    write_snow_picture(directory);
    write_stage_pictures(directory);
  }
  void TearDown() override {
    show = Show{};
    sr_shutdown();
    canvas_screen_free();
  }

  // A fresh start as the program makes it: the show's start with its scene
  // set-up.
  void start_scene(Scroller scroller) {
    // The picture must exist before show_start, which is what loads it.
    if (scroller == Scroller::Coded) {
      write_png("scroll.png", SCROLLER_PICTURE_WIDTH, SCROLLER_PICTURE_HEIGHT, coded_scroller_pixel, false);
    } else if (scroller == Scroller::Barred) {
      write_png("scroll.png", SCROLLER_PICTURE_WIDTH, SCROLLER_PICTURE_HEIGHT, barred_scroller_pixel, true);
    }
    testing::internal::CaptureStdout();  // a missing scroller prints its name
    ShowSettings start;
    start.fps = SHOW_DEFAULT_FPS;
    show = show_start(start);
    // The captured text is dropped; it is read only to keep the output quiet.
    testing::internal::GetCapturedStdout();
  }

  // The frame at running time t, dt seconds after the last.
  void frame(float t, float dt) { scene_frame(show.scene, t, dt); }

  // The canvas is row-major with WIDTH pixels per row.
  static uint32_t pixel(int x, int y) { return screen_canvas.pixels[y * WIDTH + x]; }

  // Half-open bounds: x equal to stage.x + width is already outside.
  static bool inside(const StagePicture& stage, int x, int y) {
    return x >= stage.x && x < stage.x + stage.width && y >= stage.y && y < stage.y + stage.height;
  }

  // The picture of the stage, whole and alone, at its place on the white half.
  static void expect_picture(const StagePicture& shown) {
    SCOPED_TRACE(shown.name);
    for (const StagePicture& stage : STAGE_PICTURES) {
      // Only a one-pixel ring is checked at every stage's place: the rows from one above to one
      // below, and the two columns on either side of each edge. Inside `shown` the colour must be
      // its own; everywhere else, other stages' places included, it must be white.
      for (int y = stage.y - 1; y <= stage.y + stage.height; ++y) {
        for (int x : {stage.x - 1, stage.x, stage.x + stage.width - 1, stage.x + stage.width}) {
          ASSERT_EQ(pixel(x, y), inside(shown, x, y) ? shown.colour : WHITE) << x << "," << y;
        }
      }
    }
  }

  // Declared before `directory`, so members are initialised in that order and `scratch` exists
  // when its path is read.
  const ScratchDirectory scratch{"scene", ScratchDirectory::enter};
  const std::filesystem::path directory = scratch.path();
  Show show;
};

TEST_F(SceneTest, EachStageShowsItsPictureAtItsPlace) {
  start_scene(Scroller::Coded);
  struct Case {
    float t;
    int stage;
  };
  // Thresholds are strict: exactly 20 s is still the intro.
  for (const Case& c : {Case{0.5f, 0}, Case{20.0f, 0}, Case{20.001f, 1}, Case{40.0f, 1}, Case{40.5f, 2}, Case{60.5f, 3},
                        Case{80.0f, 3}, Case{80.5f, 4}, Case{99.9f, 4}}) {
    frame(c.t, 0.01f);
    EXPECT_EQ(show.scene.stage, c.stage) << "t = " << c.t;
    expect_picture(STAGE_PICTURES[static_cast<std::size_t>(c.stage)]);
  }
}

TEST_F(SceneTest, AJumpPastTwoThresholdsMakesBothChanges) {
  // Credits that do not decode print their name, which shows they were loaded.
  std::ofstream("creds.png") << "not a picture";
  start_scene(Scroller::Coded);
  frame(19.0f, 0.01f);
  ASSERT_EQ(show.scene.stage, 0);
  testing::internal::CaptureStdout();
  // One call crosses both 20 s and 40 s and still passes through stage 1, so the credits it loads
  // are printed.
  frame(45.0f, 26.0f);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("creds.png"), std::string::npos);
  EXPECT_EQ(show.scene.stage, 2);
  expect_picture(STAGE_PICTURES[2]);
}

TEST_F(SceneTest, BackgroundRepaintsEveryPixel) {
  start_scene(Scroller::Missing);
  // A value no drawing produces, so any pixel left unpainted fails the loop below.
  std::fill_n(screen_canvas.pixels, WIDTH * HEIGHT, 0x12345678u);
  frame(1.0f, 0.0f);  // the flakes still wait above the top edge
  const StagePicture& intro = STAGE_PICTURES[0];
  for (int y = 0; y < HEIGHT; ++y) {
    for (int x = 0; x < WIDTH; ++x) {
      const uint32_t expected = x < DIVIDER ? GREY : x == DIVIDER ? BLACK : inside(intro, x, y) ? intro.colour : WHITE;
      ASSERT_EQ(pixel(x, y), expected) << x << "," << y;
    }
  }
}

TEST_F(SceneTest, ScrollerShowsTheTruncatedRowOnTopOfEverything) {
  start_scene(Scroller::Coded);
  // Truncated to row 1, so screen row y shows picture row y + 1.
  show.scene.scroll_pos = 1.9f;
  frame(1.0f, 0.0f);
  // The scroller starts at x 5 and is 256 columns wide, covering x 5 to 260 and the divider, so x
  // 4 stays grey and x 261 white.
  for (int y : {0, 1, 200, HEIGHT - 1}) {
    EXPECT_EQ(pixel(4, y), GREY) << y;
    EXPECT_EQ(pixel(5, y), coded_scroller_pixel(0, y + 1)) << y;
    EXPECT_EQ(pixel(DIVIDER, y), coded_scroller_pixel(DIVIDER - 5, y + 1)) << y;
    EXPECT_EQ(pixel(260, y), coded_scroller_pixel(255, y + 1)) << y;
    EXPECT_EQ(pixel(261, y), WHITE) << y;
  }
  // 15 rows a second: half a second later the window starts at row 9 (1.9 + 7.5).
  frame(1.5f, 0.5f);
  EXPECT_EQ(pixel(5, 0), coded_scroller_pixel(0, 9));
}

TEST_F(SceneTest, ScrollerEndsAtTheLastRowOfItsPicture) {
  start_scene(Scroller::Coded);
  // Row y shows picture row 1800 + y, so screen row 99 is the picture's last row.
  show.scene.scroll_pos = 1800.0f;
  frame(1.0f, 0.0f);
  EXPECT_EQ(pixel(5, 99), coded_scroller_pixel(0, SCROLLER_PICTURE_HEIGHT - 1));
  // Past the picture the background stays as painted.
  EXPECT_EQ(pixel(5, 100), GREY);
  EXPECT_EQ(pixel(DIVIDER, 100), BLACK);
  EXPECT_EQ(pixel(258, HEIGHT - 1), WHITE);
}

// Pixels of the left half whose colour the background alone would not give.
int count_snow(uint32_t background) {
  int count = 0;
  for (int y = 0; y < HEIGHT; ++y) {
    for (int x = 0; x < DIVIDER; ++x) {
      // XOR over the RGB bytes is non-zero exactly where a pixel differs from the background.
      count += ((screen_canvas.pixels[y * WIDTH + x] ^ background) & 0xFFFFFF) != 0;
    }
  }
  return count;
}

TEST_F(SceneTest, SnowFallsOnlyLeftOfColumn240) {
  start_scene(Scroller::Missing);
  const StagePicture& intro = STAGE_PICTURES[0];
  int frames_with_snow = 0;
  // 150 steps of 0.1 s reach 15 s, still the intro, so the intro picture is expected throughout.
  for (int step = 1; step <= 150; ++step) {
    frame(0.1f * static_cast<float>(step), 0.1f);
    frames_with_snow += count_snow(GREY) > 0;
    for (int y = 0; y < HEIGHT; ++y) {
      // Snow never reaches column 240 or beyond, so these columns match the background exactly.
      for (int x = 240; x < WIDTH; ++x) {
        const uint32_t expected = x < DIVIDER           ? GREY
                                  : x == DIVIDER        ? BLACK
                                  : inside(intro, x, y) ? intro.colour
                                                        : WHITE;
        ASSERT_EQ(pixel(x, y), expected) << x << "," << y << " at step " << step;
      }
    }
  }
  // Snow appears in more than 100 of the 150 frames, not just once.
  EXPECT_GT(frames_with_snow, 100);
}

TEST_F(SceneTest, OpaqueScrollerHidesTheSnowATransparentOneShowsIt) {
  start_scene(Scroller::Coded);
  for (int step = 1; step <= 30; ++step) {
    frame(0.1f * static_cast<float>(step), 0.1f);
  }
  // The scroller's first row is scroll_pos truncated, as in the test above.
  const auto first_row = static_cast<int>(show.scene.scroll_pos);
  for (int y = 0; y < HEIGHT; ++y) {
    for (int x = 5; x < DIVIDER; ++x) {
      // An opaque scroller covers every pixel from x 5 up to the divider, leaving no snow visible.
      ASSERT_EQ(pixel(x, y), coded_scroller_pixel(x - 5, first_row + y)) << x << "," << y;
    }
  }

  start_scene(Scroller::Barred);
  for (int step = 1; step <= 30; ++step) {
    frame(0.1f * static_cast<float>(step), 0.1f);
  }
  // Alpha 0 still rewrites the grey: (128 x 255) >> 8 = 127.
  EXPECT_EQ(pixel(245, 100) & 0xFFFFFF, 0x7F7F7Fu);
  // Snow shows only through the scroller's columns outside its opaque bars.
  int snow_through_scroller = 0;
  for (int y = 0; y < HEIGHT; ++y) {
    for (int x = 5; x < DIVIDER; ++x) {
      // Bars are measured in picture columns, so x - 5.
      const bool in_bar = x - 5 >= SCROLLER_BAR_FIRST && x - 5 <= SCROLLER_BAR_LAST;
      snow_through_scroller += !in_bar && (pixel(x, y) & 0xFFFFFF) != 0x7F7F7Fu;
    }
  }
  EXPECT_GT(snow_through_scroller, 0);
}

TEST_F(SceneTest, TheFlakeFieldIsTheSameOnEveryRun) {
  std::vector<std::vector<uint32_t>> runs;
  // Two fresh starts given the same steps must draw identical pixels.
  for (int run = 0; run < 2; ++run) {
    start_scene(Scroller::Missing);
    for (int step = 1; step <= 40; ++step) {
      frame(0.1f * static_cast<float>(step), 0.1f);
    }
    runs.emplace_back(screen_canvas.pixels, screen_canvas.pixels + WIDTH * HEIGHT);
  }
  // This confirms the runs do hold snow, so the equality is not between two empty fields.
  EXPECT_GT(count_snow(GREY), 0);
  EXPECT_TRUE(runs[0] == runs[1]);
}

}  // namespace
