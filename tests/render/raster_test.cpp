#include "render/combine.h"
#include "render/raster.h"
#include "render/render.h"
#include "tests/render/render_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>

namespace {

using Pixels = std::vector<std::pair<int32_t, int32_t>>;

// Pixels (x, y) with x in [x0, x1) of row y, for each listed row.
Pixels row_runs(std::initializer_list<std::array<int32_t, 3>> runs) {
  Pixels p;
  for (const auto& [y, x0, x1] : runs) {
    for (int32_t x = x0; x < x1; ++x) {
      p.emplace_back(x, y);
    }
  }
  return p;
}

// The two halves of the square from (10, 10) to (20, 20).
const RenderTriangle UPPER_LEFT = screen_triangle({10, 10, 0, 0}, {20, 10, 255, 0}, {10, 20, 0, 255});
const RenderTriangle LOWER_RIGHT = screen_triangle({20, 10}, {20, 20}, {10, 20});

class Raster : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    canvas.make_target();
  }
  TestCanvas canvas{32, 32};
};

TEST(FixedPoint, ConversionAndCeiling) {
  struct Case {
    double value;
    int32_t fixed;
    int32_t ceiling;
  };
  const Case cases[] = {
      {0.0, 0, 0},
      {1.5, 98304, 2},
      {-1.5, -98304, -1},
      {10.0, 655360, 10},
      {10.0 + 1.0 / 131072, 655360, 10},  // the fraction below 1/65536 is dropped
      {10.0 + 1.0 / 65536, 655361, 11},
      {32767.99, 2147482992, 32768},
      {32768.0, SR_FIXED_OUT_OF_RANGE, 32767},
      {-32768.0, SR_FIXED_OUT_OF_RANGE, 32767},
      {-1e9, SR_FIXED_OUT_OF_RANGE, 32767},
      {std::numeric_limits<double>::quiet_NaN(), SR_FIXED_OUT_OF_RANGE, 32767},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sr_to_fixed(c.value), c.fixed) << c.value;
    EXPECT_EQ(sr_fixed_ceil(sr_to_fixed(c.value)), c.ceiling) << c.value;
  }
}

// The two halves of a square cover each of its pixels exactly once: in copy
// mode, and in a blend mode that shows a second visit (averaging again).
TEST_F(Raster, SquareHalvesCoverEachPixelOnce) {
  const Pixels upper_left = row_runs({{10, 10, 20},
                                      {11, 10, 19},
                                      {12, 10, 18},
                                      {13, 10, 17},
                                      {14, 10, 16},
                                      {15, 10, 15},
                                      {16, 10, 14},
                                      {17, 10, 13},
                                      {18, 10, 12},
                                      {19, 10, 11}});
  const Pixels lower_right = row_runs({{11, 19, 20},
                                       {12, 18, 20},
                                       {13, 17, 20},
                                       {14, 16, 20},
                                       {15, 15, 20},
                                       {16, 14, 20},
                                       {17, 13, 20},
                                       {18, 12, 20},
                                       {19, 11, 20}});
  ASSERT_EQ(upper_left.size(), 55u);
  ASSERT_EQ(lower_right.size(), 45u);

  const uint32_t texel = 0xC8C8C8C8;
  const std::vector<uint32_t> pixels = texture_pixels(256, 256, [&](int32_t, int32_t) { return texel; });
  const Canvas texture{256, 256, const_cast<uint32_t*>(pixels.data()), 0};
  struct Mode {
    int32_t mode;
    uint32_t once;
  };
  for (const Mode m : {Mode{SR_COMBINE_OFF, texel}, Mode{SR_COMBINE_AVERAGE, 0x64646464}}) {
    sr_framebuffer_combine_mode = m.mode;
    std::fill(canvas.pixels.begin(), canvas.pixels.end(), 0u);
    sr_raster_triangle(texture, &UPPER_LEFT);
    EXPECT_EQ(canvas.changed(0), upper_left) << "mode " << m.mode;
    sr_raster_triangle(texture, &LOWER_RIGHT);
    const Pixels covered = canvas.changed(0);
    EXPECT_EQ(covered.size(), 100u) << "mode " << m.mode;
    for (const auto& [x, y] : covered) {
      EXPECT_TRUE(x >= 10 && x < 20 && y >= 10 && y < 20) << x << "," << y;
      EXPECT_EQ(canvas.at(x, y), m.once) << x << "," << y << " mode " << m.mode;
    }
    std::fill(canvas.pixels.begin(), canvas.pixels.end(), 0u);
    sr_raster_triangle(texture, &LOWER_RIGHT);
    EXPECT_EQ(canvas.changed(0), lower_right) << "mode " << m.mode;
  }
}

TEST_F(Raster, SamplesTexelsAtTheLeftEdgeAndStepsAffinely) {
  const std::vector<uint32_t> pixels = texture_pixels(256, 256, coded_texel);
  sr_raster_triangle({256, 256, const_cast<uint32_t*>(pixels.data()), 0}, &UPPER_LEFT);
  const int32_t expected[] = {0, 25, 51, 76, 102, 127, 153, 178, 204, 229};
  for (int32_t k = 0; k < 10; ++k) {
    EXPECT_EQ(texel_column(canvas.at(10 + k, 10)), expected[k]) << k;
    EXPECT_EQ(texel_row(canvas.at(10 + k, 10)), 0) << k;
    EXPECT_EQ(texel_row(canvas.at(10, 10 + k)), expected[k]) << k;
    EXPECT_EQ(texel_column(canvas.at(10, 10 + k)), 0) << k;
  }
}

// The same filled triangle in both windings and every corner order.
TEST_F(Raster, CornerOrderAndWindingDoNotMatter) {
  const uint32_t texel = 0xFF336699;
  const int id = upload_solid_texture(256, 256, texel);
  const ScreenCorner corners[3] = {{3.5f, 2.25f}, {27.75f, 12.5f}, {9.25f, 29.5f}};
  const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  Pixels first;
  for (const auto& order : orders) {
    std::fill(canvas.pixels.begin(), canvas.pixels.end(), 0u);
    const RenderTriangle t = screen_triangle(corners[order[0]], corners[order[1]], corners[order[2]]);
    sr_raster_triangle(*sr_texture(id), &t);
    const Pixels covered = canvas.changed(0);
    if (first.empty()) {
      first = covered;
      EXPECT_GT(first.size(), 200u);
    }
    EXPECT_EQ(covered, first);
  }
}

// Pixel centres are the integer positions: a pixel is drawn when
// ceil(top) <= row < ceil(bottom) and ceil(left x) <= column < ceil(right x).
// The corners are chosen so that no pixel centre lies within 0.01 of an edge.
TEST_F(Raster, FillsExactlyThePixelsInsideBothHalves) {
  const int id = upload_solid_texture(256, 256, 0xFFFFFFFF);
  const ScreenCorner a{4.3f, 2.6f};
  const ScreenCorner b{28.7f, 13.2f};
  const ScreenCorner c{11.6f, 29.4f};
  const RenderTriangle t = screen_triangle(a, b, c);
  sr_raster_triangle(*sr_texture(id), &t);

  // Signed distances to the three edges; the triangle is clockwise on screen.
  const auto edge = [](ScreenCorner p, ScreenCorner q, double x, double y) {
    const double dx = q.sx - p.sx;
    const double dy = q.sy - p.sy;
    return ((x - p.sx) * dy - (y - p.sy) * dx) / std::hypot(dx, dy);
  };
  int inside = 0;
  for (int32_t y = 0; y < 32; ++y) {
    for (int32_t x = 0; x < 32; ++x) {
      const double d[3] = {edge(a, b, x, y), edge(b, c, x, y), edge(c, a, x, y)};
      const bool in = d[0] < -0.01 && d[1] < -0.01 && d[2] < -0.01;
      const bool out = d[0] > 0.01 || d[1] > 0.01 || d[2] > 0.01;
      ASSERT_TRUE(in || out) << x << "," << y << " lies too close to an edge";
      inside += in;
      EXPECT_EQ(canvas.at(x, y) != 0, in) << x << "," << y;
    }
  }
  EXPECT_GT(inside, 200);
}

TEST_F(Raster, AVertexJustBelowARowStartsOnThatRow) {
  const int id = upload_solid_texture(256, 256, 0xFFFFFFFF);
  struct Case {
    float top;
    int32_t first_row;
  };
  for (const Case c : {Case{10.000001f, 10}, Case{10.0f, 10}, Case{10.0001f, 11}}) {
    std::fill(canvas.pixels.begin(), canvas.pixels.end(), 0u);
    const RenderTriangle t = screen_triangle({10, c.top}, {20, c.top}, {10, 20});
    sr_raster_triangle(*sr_texture(id), &t);
    const Pixels covered = canvas.changed(0);
    ASSERT_FALSE(covered.empty()) << c.top;
    EXPECT_EQ(covered.front().second, c.first_row) << c.top;
  }
}

TEST_F(Raster, DegenerateTrianglesDrawNothing) {
  const int id = upload_solid_texture(256, 256, 0xFFFFFFFF);
  struct Case {
    const char* why;
    RenderTriangle triangle;
  };
  const Case cases[] = {
      {"all corners on one first row", screen_triangle({10, 10.2f}, {25, 10.5f}, {15, 10.9f})},
      {"twice the area below half a pixel", screen_triangle({10, 2}, {10.02f, 12}, {10.04f, 22})},
      {"middle corner 0.09 from the long edge", screen_triangle({10, 10}, {15.09f, 15}, {20, 20})},
      {"corner on the left border", screen_triangle({0, 10}, {20, 10}, {10, 20})},
      {"corner on the right border", screen_triangle({10, 10}, {31, 10}, {10, 20})},
      {"corner on the bottom border", screen_triangle({10, 10}, {20, 10}, {10, 31})},
      {"corner not a number", screen_triangle({10, 10}, {std::nanf(""), 10}, {10, 20})},
      {"corner far outside", screen_triangle({10, 10}, {1e30f, 10}, {10, -1e30f})},
  };
  for (const Case& c : cases) {
    sr_raster_triangle(*sr_texture(id), &c.triangle);
    EXPECT_TRUE(canvas.changed(0).empty()) << c.why;
  }
  // Just wider than the limit, the tall sliver is drawn.
  const RenderTriangle wide_enough = screen_triangle({10, 10}, {15.2f, 15}, {20, 20});
  sr_raster_triangle(*sr_texture(id), &wide_enough);
  EXPECT_FALSE(canvas.changed(0).empty());
}

TEST_F(Raster, CopyOverwritesAlphaAndBlendCombinesEveryTime) {
  const int id = upload_solid_texture(256, 256, 0x00102030);  // alpha 0
  std::fill(canvas.pixels.begin(), canvas.pixels.end(), 0xFF808080u);
  sr_raster_triangle(*sr_texture(id), &UPPER_LEFT);
  EXPECT_EQ(canvas.at(12, 12), 0x00102030u);

  std::fill(canvas.pixels.begin(), canvas.pixels.end(), 0xFF808080u);
  sr_framebuffer_combine_mode = SR_COMBINE_ALPHA_ADD;
  sr_raster_triangle(*sr_texture(id), &UPPER_LEFT);
  EXPECT_EQ(canvas.at(12, 12), 0xFE7F7F7Fu);
  sr_raster_triangle(*sr_texture(id), &UPPER_LEFT);
  EXPECT_EQ(canvas.at(12, 12), 0xFD7E7E7Eu);
  EXPECT_EQ(canvas.at(25, 25), 0xFF808080u);

  // A mode that changes nothing leaves the canvas alone.
  sr_framebuffer_combine_mode = 8;
  sr_raster_triangle(*sr_texture(id), &UPPER_LEFT);
  EXPECT_EQ(canvas.at(12, 12), 0xFD7E7E7Eu);
}

// Every pixel of the triangle reads the texel at (u, v); for 256 x 256 that is
// pixel (v x 256 + u) modulo 65536, so a column past the last runs on into
// the next row. Other sizes wrap the same way into their own pixel count.
TEST_F(Raster, TexelAddressingWrapsIntoTheTexture) {
  struct Case {
    int32_t width, height;
    float u, v;
    int32_t texel;
  };
  // clang-format off
  const Case cases[] = {
      {256, 256, 256, 0, 256},                              // column 0 of the next row
      {256, 256, 5, 256, 5},                                // row 256 wraps to row 0
      {256, 256, 300.5f, 255, 44},                          // past the last texel: back to the start
      {256, 256, -1, 0, 65535},                             // before the first texel: the last
      {64, 16, 64, 0, 64},                                  // powers of two
      {64, 16, 3, 16, 3},          {100, 50, 100, 3, 400},  // any other size
      {100, 50, 5, 50, 5},         {100, 50, -1, 0, 4999}, {3, 1, 7, 0, 1},
  };
  // clang-format on
  for (const Case& c : cases) {
    const std::vector<uint32_t> pixels =
        texture_pixels(c.width, c.height, [&](int32_t x, int32_t y) { return static_cast<uint32_t>(y * c.width + x); });
    std::fill(canvas.pixels.begin(), canvas.pixels.end(), 0xDEADBEEFu);
    const RenderTriangle t = screen_triangle({10, 10, c.u, c.v}, {20, 10, c.u, c.v}, {10, 20, c.u, c.v});
    sr_raster_triangle({c.width, c.height, const_cast<uint32_t*>(pixels.data()), 0}, &t);
    EXPECT_EQ(canvas.at(10, 10), static_cast<uint32_t>(c.texel)) << c.width << "x" << c.height << " " << c.u;
    EXPECT_EQ(canvas.at(14, 13), static_cast<uint32_t>(c.texel)) << c.width << "x" << c.height << " " << c.u;
  }
}

// The long edge's slopes are rounded to float before they reach the middle
// vertex. Here dv/dx is (v_B - v_m) / w = -0.54077 texel rows per pixel
// (-35440.998 in 16.16, truncated to -35440); with the slope left in double
// it came out as -35441, and column 428 of row 210 fell one texel row short.
TEST_F(Raster, EdgeSlopesAreRoundedToFloat) {
  TestCanvas screen(512, 384);
  screen.make_target();
  const std::vector<uint32_t> pixels =
      texture_pixels(100, 50, [](int32_t x, int32_t y) { return static_cast<uint32_t>(y * 100 + x); });
  const RenderTriangle t = screen_triangle({0x1.ac62fap+8f, 0x1.de927ep+7f, 0x1.8cp+6f, 0x1.2522dap+5f},
                                           {0x1.821b06p+8f, 0x1.0cb732p+7f, 0x1.f06ecep+5f, 0x1.22809ep+3f},
                                           {0x1.bf42cp+8f, 0x1.7988b6p+7f, 0x1.e075e8p+5f, 0x1.13e7cp+1f});
  sr_raster_triangle({100, 50, const_cast<uint32_t*>(pixels.data()), 0}, &t);
  EXPECT_EQ(screen.at(428, 210), 23u * 100 + 82);
  EXPECT_EQ(screen.at(429, 210), 22u * 100 + 82);
}

TEST_F(Raster, EmptyTexturesAreNeverSampled) {
  sr_raster_triangle(Canvas{0, 0, nullptr, 0}, &UPPER_LEFT);
  sr_raster_triangle(Canvas{4, 4, nullptr, 0}, &UPPER_LEFT);
  const uint32_t one = 1;
  sr_raster_triangle(Canvas{0, 1, const_cast<uint32_t*>(&one), 0}, &UPPER_LEFT);
  sr_raster_triangle_dual(Canvas{1, 1, const_cast<uint32_t*>(&one), 0}, Canvas{0, 0, nullptr, 0}, &UPPER_LEFT);
  EXPECT_TRUE(canvas.changed(0).empty());
}

// Random triangles of every shape, corners strictly inside a canvas that sits
// between guard words: no pixel outside the corners' bounding box changes.
TEST_F(Raster, RandomTrianglesStayInsideTheirBoundingBox) {
  constexpr int32_t W = 64;
  constexpr int32_t H = 48;
  constexpr std::size_t GUARD = 256;
  constexpr uint32_t SENTINEL = 0xA5A5A5A5;
  std::vector<uint32_t> block(GUARD + W * H + GUARD, SENTINEL);
  sr_target = {W, H, block.data() + GUARD, 0};
  const int id = upload_solid_texture(256, 256, 0xFFFFFFFF);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> any_x(0.0f, W - 1.0f);
  std::uniform_real_distribution<float> any_y(0.0f, H - 1.0f);
  std::uniform_real_distribution<float> tiny(-0.02f, 0.02f);
  for (int i = 0; i < 3000; ++i) {
    ScreenCorner c[3];
    for (ScreenCorner& corner : c) {
      corner = {any_x(random), any_y(random), any_x(random) * 4, any_y(random) * 4};
    }
    if (i % 3 == 0) {  // slivers: nearly equal heights or columns
      c[1].sy = c[0].sy + tiny(random);
      c[2].sx = c[0].sx + tiny(random);
    }
    for (ScreenCorner& corner : c) {
      corner.sx = std::clamp(corner.sx, 0.001f, W - 1.001f);
      corner.sy = std::clamp(corner.sy, 0.001f, H - 1.001f);
    }
    sr_framebuffer_combine_mode = i % 2 == 0 ? SR_COMBINE_OFF : SR_COMBINE_ALPHA_ADD;
    std::fill(block.begin() + GUARD, block.end() - GUARD, 0u);
    const RenderTriangle t = screen_triangle(c[0], c[1], c[2]);
    sr_raster_triangle(*sr_texture(id), &t);
    const float x0 = std::min({c[0].sx, c[1].sx, c[2].sx});
    const float x1 = std::max({c[0].sx, c[1].sx, c[2].sx});
    const float y0 = std::min({c[0].sy, c[1].sy, c[2].sy});
    const float y1 = std::max({c[0].sy, c[1].sy, c[2].sy});
    for (int32_t y = 0; y < H; ++y) {
      for (int32_t x = 0; x < W; ++x) {
        if (sr_target.pixels[y * W + x] != 0) {
          ASSERT_TRUE(x >= std::floor(x0) && x <= std::ceil(x1) && y >= std::floor(y0) && y <= std::ceil(y1))
              << "triangle " << i << " wrote " << x << "," << y;
        }
      }
    }
  }
  for (std::size_t k = 0; k < GUARD; ++k) {
    ASSERT_EQ(block[k], SENTINEL);
    ASSERT_EQ(block[block.size() - 1 - k], SENTINEL);
  }
}

class DualRaster : public Raster {
 protected:
  // UPPER_LEFT with texture 1 coordinates of its own.
  static RenderTriangle with_unit1(RenderTriangle t, float scale) {
    for (RenderVertex& c : t.corners) {
      c.tex1_u = c.tex0_u * scale;
      c.tex1_v = c.tex0_v * scale;
    }
    return t;
  }
};

TEST_F(DualRaster, ModulatesByTextureOneWithTheStartModes) {
  const int t0 = upload_solid_texture(256, 256, 0xFF808080);
  const int t1 = upload_solid_texture(256, 256, 0xFFFFFFFF);
  const RenderTriangle t = with_unit1(UPPER_LEFT, 1);
  sr_raster_triangle_dual(*sr_texture(t0), *sr_texture(t1), &t);
  EXPECT_EQ(canvas.at(12, 12), 0xFE7F7F7Fu);
}

TEST_F(DualRaster, SameTextureAndCoordinatesSquareTheChannels) {
  const int id = upload_solid_texture(256, 256, 0x80808080);
  const RenderTriangle t = with_unit1(UPPER_LEFT, 1);
  sr_raster_triangle_dual(*sr_texture(id), *sr_texture(id), &t);
  EXPECT_EQ(canvas.at(12, 12), 0x40404040u);
}

// With texture mode 4 the second texture has no effect: the picture and the
// coverage equal the single-texture rasteriser's, in copy and blend mode.
TEST_F(DualRaster, TextureModeOffMatchesTheSingleRasteriser) {
  const std::vector<uint32_t> coded = texture_pixels(256, 256, coded_texel);
  const Canvas texture0{256, 256, const_cast<uint32_t*>(coded.data()), 0};
  const int noise = upload_solid_texture(16, 16, 0x12345678);
  sr_texture_combine_mode = SR_COMBINE_OFF;
  for (int32_t mode : {SR_COMBINE_OFF, SR_COMBINE_ALPHA_ADD}) {
    sr_framebuffer_combine_mode = mode;
    for (const RenderTriangle& base : {UPPER_LEFT, LOWER_RIGHT}) {
      const RenderTriangle t = with_unit1(base, 0.5f);
      std::fill(canvas.pixels.begin(), canvas.pixels.end(), 0x40404040u);
      sr_raster_triangle(texture0, &t);
      const std::vector<uint32_t> single = canvas.pixels;
      std::fill(canvas.pixels.begin(), canvas.pixels.end(), 0x40404040u);
      sr_raster_triangle_dual(texture0, *sr_texture(noise), &t);
      EXPECT_EQ(canvas.pixels, single) << "mode " << mode;
    }
  }
}

TEST_F(DualRaster, TextureOneHasItsOwnCoordinates) {
  const std::vector<uint32_t> coded = texture_pixels(256, 256, coded_texel);
  const Canvas texture{256, 256, const_cast<uint32_t*>(coded.data()), 0};
  const int white = upload_solid_texture(256, 256, 0xFFFFFFFF);
  sr_texture_combine_mode = SR_COMBINE_MODULATE;
  const RenderTriangle t = with_unit1(UPPER_LEFT, 0.5f);
  // Texture 0 white, texture 1 coded: the result shows texture 1's texels.
  sr_raster_triangle_dual(*sr_texture(white), texture, &t);
  const int32_t expected[] = {0, 12, 25, 38, 51, 63, 76, 89, 102, 114};
  for (int32_t k = 0; k < 10; ++k) {
    // Modulating by white takes one step off each channel.
    EXPECT_EQ(texel_column(canvas.at(10 + k, 10)), std::max(expected[k] - 1, 0)) << k;
  }
}

}  // namespace
