/*
 * Checks the snowfall code. It covers the random generator, which must repeat the C library's
 * never-seeded rand() sequence. It covers the field that snow_init builds, and the falling,
 * swaying and restarting done by snow_update. It also covers how snow_draw projects flakes through
 * the software renderer. Every field is built from SNOW_RANDOM_START, so runs repeat exactly and
 * can be compared with exact equality. The drawing tests share one screen, one renderer and one 4
 * x 4 white texture, all set up once for the suite. Each test repaints the screen grey first, so
 * any pixel that is not grey came from a flake.
 */
#include "app/snow.h"
#include "canvas/canvas.h"
#include "render/combine.h"
#include "render/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Compares every field with exact float equality, because the same random numbers and the same
// steps must give bit-identical flakes, not merely close ones.
bool same_flake(const Snowflake& a, const Snowflake& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.angle == b.angle && a.fall_speed == b.fall_speed &&
         a.sway_centre == b.sway_centre && a.sway_phase == b.sway_phase && a.texture == b.texture &&
         a.half_size == b.half_size;
}

// Each call starts its own generator at SNOW_RANDOM_START, so two calls with the same count and
// texture return identical fields.
std::vector<Snowflake> fresh_field(int count, int32_t texture) {
  std::vector<Snowflake> flakes(static_cast<std::size_t>(count));
  SnowRandom random = SNOW_RANDOM_START;
  snow_init(flakes, texture, random);
  return flakes;
}

// The C library's sequence when never seeded: its first numbers, then the
// same numbers as glibc's own rand() far along, and a copy that goes on as
// the sequence it was taken from.
TEST(SnowRandom, GivesTheNeverSeededSequenceOfTheCLibrary) {
  SnowRandom random = SNOW_RANDOM_START;
  for (int32_t expected : {1804289383, 846930886, 1681692777, 1714636915, 1957747793, 424238335}) {
    EXPECT_EQ(snow_random_next(random), expected);
  }
#ifdef __GLIBC__
  // The C standard makes rand() before any srand() behave as srand(1), so reseeding with 1
  // restarts glibc's sequence alongside a fresh SnowRandom.
  random = SNOW_RANDOM_START;
  std::srand(1);
  for (int i = 0; i < 100000; ++i) {
    ASSERT_EQ(snow_random_next(random), std::rand()) << "number " << i;
  }
#endif
  // The copy is taken after 100000 draws and must go on in step with the original, so the
  // generator's whole state lives in the value.
  SnowRandom copy = random;
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(snow_random_next(copy), snow_random_next(random)) << "number " << i;
  }
}

TEST(SnowInit, StartsEveryFlakeAtTheTopFromThreeRandomNumbers) {
  const std::vector<Snowflake> flakes = fresh_field(SNOW_FLAKE_COUNT, 7);

  // Per flake, in index order: fall speed, position, phase. The first
  // random numbers are 1804289383, 846930886, 1681692777,
  // 1714636915, 1957747793 and 424238335: speed -1 - (183 / 100), position
  // 186 / 100 - 8.5, phase 77 / 10, then -1 - 1.15, 3.93 - 8.5 and 3.5.
  struct Start {
    float fall_speed, x, sway_phase;
  };
  // Only flakes 0 and 1 are checked by value, because each flake takes three numbers in turn. For
  // speed, 1804289383 % 400 = 183 gives -2.83, and for phase 1681692777 % 100 = 77 gives 7.7.
  for (std::size_t i : {0u, 1u}) {
    const Start expected = i == 0 ? Start{-2.83f, -6.64f, 7.7f} : Start{-2.15f, -4.57f, 3.5f};
    EXPECT_FLOAT_EQ(flakes[i].fall_speed, expected.fall_speed) << i;
    EXPECT_FLOAT_EQ(flakes[i].x, expected.x) << i;
    EXPECT_FLOAT_EQ(flakes[i].sway_phase, expected.sway_phase) << i;
  }

  // The bounds below match hundredths for the speed (-1 down to -4.99), hundredths for the
  // position (-8.5 up to -1.51) and tenths for the phase (0 to 9.9).
  for (const Snowflake& flake : flakes) {
    EXPECT_EQ(flake.y, 10.0f);
    EXPECT_EQ(flake.z, 0.0f);
    EXPECT_EQ(flake.angle, 0.0f);
    EXPECT_EQ(flake.half_size, 0.2f);
    EXPECT_EQ(flake.texture, 7);
    // At the start the sway adds nothing yet, so x sits exactly on its sway centre.
    EXPECT_EQ(flake.x, flake.sway_centre);
    EXPECT_GE(flake.fall_speed, -4.99f);
    EXPECT_LE(flake.fall_speed, -1.0f);
    EXPECT_GE(flake.x, -8.5f);
    EXPECT_LE(flake.x, -1.51f);
    EXPECT_GE(flake.sway_phase, 0.0f);
    EXPECT_LE(flake.sway_phase, 9.9f);
  }
}

TEST(SnowInit, EveryRunGivesTheSameField) {
  const std::vector<Snowflake> first = fresh_field(SNOW_FLAKE_COUNT, 0);
  const std::vector<Snowflake> second = fresh_field(SNOW_FLAKE_COUNT, 0);
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_TRUE(same_flake(first[i], second[i])) << i;
  }
}

TEST(SnowUpdate, FallsAndSwaysByTheFrameTime) {
  Snowflake flake;
  flake.y = 10.0f;
  flake.fall_speed = -2.0f;
  flake.sway_centre = -4.0f;
  flake.sway_phase = 1.0f;
  SnowRandom random = SNOW_RANDOM_START;
  // Traced with dt 0.5: y goes 10 + (-2 x 0.5) = 9, the phase goes 1 + 0.5 = 1.5, and x = -4 +
  // sin(1.5) / 2.
  snow_update(std::span(&flake, 1), 0.5f, random);
  EXPECT_EQ(flake.y, 9.0f);
  EXPECT_EQ(flake.sway_phase, 1.5f);
  // The expected x is computed in double and narrowed once, so exact equality fixes where the
  // rounding happens.
  EXPECT_EQ(flake.x, static_cast<float>(-4.0 + std::sin(1.5) / 2.0));
  EXPECT_EQ(flake.sway_centre, -4.0f);
}

TEST(SnowUpdate, FrameTimeZeroLeavesEveryFlakeWhereItIs) {
  std::vector<Snowflake> flakes = fresh_field(SNOW_FLAKE_COUNT, 0);
  SnowRandom random = SNOW_RANDOM_START;
  // One real step first moves the flakes off their starting values, so the zero step below is
  // checked on an ordinary state.
  snow_update(flakes, 0.25f, random);
  const std::vector<Snowflake> before = flakes;
  snow_update(flakes, 0.0f, random);
  for (std::size_t i = 0; i < flakes.size(); ++i) {
    EXPECT_TRUE(same_flake(flakes[i], before[i])) << i;
  }
}

TEST(SnowUpdate, RestartsOnlyBelowTheBottomKeepingTheSway) {
  struct Case {
    float y;
    bool restarts;
  };
  // With speed -1 and dt 1, a flake from -9 lands on -10 exactly and is kept, while one from -9.5
  // lands on -10.5 and restarts. Only a position below -10 restarts a flake.
  for (const Case& c : {Case{-9.0f, false}, Case{-9.5f, true}}) {
    Snowflake flake;
    flake.y = c.y;
    flake.fall_speed = -1.0f;
    flake.sway_centre = -3.0f;
    flake.sway_phase = 2.0f;
    SnowRandom random = SNOW_RANDOM_START;
    snow_update(std::span(&flake, 1), 1.0f, random);  // falls to -10 exactly, or to -10.5
    // A restarted flake goes back to the top at 10; a kept one stays where it fell.
    EXPECT_EQ(flake.y, c.restarts ? 10.0f : -10.0f) << c.y;
    // A new speed from the first number: -1 - (1804289383 % 400) / 100.
    EXPECT_FLOAT_EQ(flake.fall_speed, c.restarts ? -2.83f : -1.0f) << c.y;
    // The restart leaves the sway centre alone, and the phase still advances by dt (2 to 3). x is
    // then recomputed from the unchanged centre in both cases.
    EXPECT_EQ(flake.sway_centre, -3.0f) << c.y;
    EXPECT_EQ(flake.sway_phase, 3.0f) << c.y;
    EXPECT_EQ(flake.x, static_cast<float>(-3.0 + std::sin(3.0) / 2.0)) << c.y;
  }
}

class SnowDrawTest : public testing::Test {
 protected:
  // Runs once for the whole suite, so the texture id stays valid for every test until
  // TearDownTestSuite.
  static void SetUpTestSuite() {
    canvas_screen_init();
    sr_init();
    sr_enable(SR_TEXTURE);
    const std::vector<uint32_t> white(16, 0xFFFFFFFF);
    texture = sr_upload_texture(4, 4, 4, white.data());
  }
  static void TearDownTestSuite() {
    // The renderer is shut down before the screen it draws into is freed, the reverse of the setup
    // order.
    sr_shutdown();
    canvas_screen_free();
  }
  // Repaints the screen before each test, so a changed pixel can only come from that test's flake.
  void SetUp() override { canvas_fill(screen_canvas, 0xFF202020); }
  static inline int texture = -1;
};

TEST_F(SnowDrawTest, AFlakeIsASmallSquareProjectedFromDepthEight) {
  Snowflake flake;
  flake.x = -4.0f;
  flake.texture = texture;
  flake.half_size = 0.2f;
  // Traced at depth 9: x runs from 256 + 256 x -4.2 / 9 ≈ 136.5 to 256 + 256 x -3.8 / 9 ≈ 147.9,
  // and y from 192 - 5.7 to 192 + 5.7, centred on pixel (142, 192).
  snow_draw(std::span(&flake, 1), nullptr, 8.0f);

  // Corners at eye-space depth 9: x 256 + 256 (-4 -+ 0.2) / 9, y 192 -+ 256 x 0.2 / 9.
  int changed = 0;
  for (int y = 0; y < HEIGHT; ++y) {
    for (int x = 0; x < WIDTH; ++x) {
      if (screen_canvas.pixels[y * WIDTH + x] != 0xFF202020) {
        ++changed;
        EXPECT_TRUE(x >= 136 && x <= 148 && y >= 186 && y <= 198) << x << "," << y;
      }
    }
  }
  // A square about 11 pixels wide covers over 100 pixels, so fewer than that means it was clipped
  // or not drawn.
  EXPECT_GT(changed, 100);
  EXPECT_NE(screen_canvas.pixels[192 * WIDTH + 142], 0xFF202020u);
}

TEST_F(SnowDrawTest, ACameraReplacesTheDepth) {
  Snowflake flake;
  flake.x = -4.0f;
  flake.y = 1.0f;
  flake.texture = texture;
  flake.half_size = 0.2f;
  snow_draw(std::span(&flake, 1), nullptr, 8.0f);
  const std::vector<uint32_t> without_camera(screen_canvas.pixels, screen_canvas.pixels + WIDTH * HEIGHT);

  // Eight units back and no rotation is the same view; the depth argument is ignored.
  canvas_fill(screen_canvas, 0xFF202020);
  // With the camera given, the depth argument of 100 must have no effect on the picture.
  const SnowCamera camera{0, 0, 8, 0, 0, 0};
  snow_draw(std::span(&flake, 1), &camera, 100.0f);
  EXPECT_TRUE(std::equal(without_camera.begin(), without_camera.end(), screen_canvas.pixels));
  // y 1 at depth 9 lifts the flake by 256 / 9 ≈ 28 rows, to row 164.
  EXPECT_NE(screen_canvas.pixels[(192 - 28) * WIDTH + 142], 0xFF202020u);
}

// Flakes wholly above or below the view are left out before the renderer
// sees them; the camera path gives every flake to the renderer, which culls
// them itself. Flakes every hundredth of a unit across both edges, some
// turned, must give the same frame either way.
TEST_F(SnowDrawTest, FlakesBeyondTheTopAndBottomLeaveTheSameFrame) {
  std::vector<Snowflake> flakes;
  // There are 201 steps on each side, so y runs from 6 to 8 above and below the centre. x cycles
  // through 33 places from -8 to 8, and every third flake is turned 45 degrees.
  for (int i = 0; i <= 200; ++i) {
    for (float side : {1.0f, -1.0f}) {
      Snowflake flake;
      flake.x = -8.0f + 0.5f * static_cast<float>(i % 33);
      flake.y = side * (6.0f + 0.01f * static_cast<float>(i));
      flake.angle = i % 3 == 0 ? 45.0f : 0.0f;
      flake.texture = texture;
      flake.half_size = 0.2f;
      flakes.push_back(flake);
    }
  }
  // Drawn twice, once culled by snow_draw itself and once left to the renderer, and the frames
  // must match pixel for pixel.
  snow_draw(flakes, nullptr, 8.0f);
  const std::vector<uint32_t> without_camera(screen_canvas.pixels, screen_canvas.pixels + WIDTH * HEIGHT);
  canvas_fill(screen_canvas, 0xFF202020);
  const SnowCamera camera{0, 0, 8, 0, 0, 0};
  snow_draw(flakes, &camera, 100.0f);
  EXPECT_TRUE(std::equal(without_camera.begin(), without_camera.end(), screen_canvas.pixels));

  const auto row_drawn = [&](int y) {
    return std::any_of(&without_camera[static_cast<std::size_t>(y * WIDTH)],
                       &without_camera[static_cast<std::size_t>((y + 1) * WIDTH)],
                       [](uint32_t p) { return p != 0xFF202020; });
  };
  // The sweep reaches as close to both edges as the renderer draws.
  EXPECT_TRUE(row_drawn(2));
  // Rows 2 and HEIGHT - 2 prove that flakes near the edges were drawn at all, so the two frames
  // cannot match just by both being empty.
  EXPECT_TRUE(row_drawn(HEIGHT - 2));
}

TEST_F(SnowDrawTest, LeavesTheFramebufferCombineOffEvenWithoutFlakes) {
  // Leaves combine and environment mapping switched on beforehand, so the test shows that
  // snow_draw itself turns them off.
  sr_set_param(SR_FRAMEBUFFER_COMBINE, SR_COMBINE_ALPHA_ADD);
  sr_enable(SR_ENVIRONMENT_MAP);
  // An empty span must still reset the renderer state, yet send no triangles.
  snow_draw({}, nullptr, 8.0f);
  EXPECT_EQ(sr_framebuffer_combine_mode, SR_COMBINE_OFF);
  EXPECT_EQ(sr_is_enabled(SR_ENVIRONMENT_MAP), 0);
  EXPECT_EQ(sr_triangle_count, 0);
}

}  // namespace
