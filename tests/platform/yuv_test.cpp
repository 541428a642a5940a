/*
 * Tests the conversion of packed RGB pixels to BT.709 YCbCr planes, with one luma sample per pixel
 * and one Cb and one Cr sample per 2 x 2 block. Planes sizes the three buffers, convert runs
 * yuv_from_rgb into them, and of_flat reads the samples of a flat 2 x 2 picture of one colour.
 * Fixed cases check colour levels, greys and block averaging at the edges in both limited and full
 * range. The parameterised test checks that each SIMD level the machine has gives the same bytes
 * as the scalar path.
 */
#include "platform/yuv.h"
#include "tests/support/simd_levels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

struct Planes {
  int width, height;
  std::vector<uint8_t> luma, cb, cr;

  // Chroma planes round odd sides up: a 3 x 3 picture has 2 x 2 = 4 chroma samples.
  Planes(int w, int h)
      : width(w),
        height(h),
        luma(static_cast<std::size_t>(w * h)),
        cb(static_cast<std::size_t>((w + 1) / 2 * ((h + 1) / 2))),
        cr(cb.size()) {}
};

Planes convert(const std::vector<uint32_t>& pixels, int width, int height, YuvRange range) {
  Planes planes(width, height);
  // Chroma rows hold (width + 1) / 2 samples, so a width of 53 gives 27.
  const int chroma_stride = (width + 1) / 2;
  yuv_from_rgb(pixels, width, height, range, {planes.luma.data(), width}, {planes.cb.data(), chroma_stride},
               {planes.cr.data(), chroma_stride});
  return planes;
}

struct Sample {
  int y, cb, cr;
  bool operator==(const Sample&) const = default;
};

// Lets gtest print a Sample as a triple in failure messages.
void PrintTo(const Sample& s, std::ostream* out) { *out << "(" << s.y << ", " << s.cb << ", " << s.cr << ")"; }

Sample of_flat(uint32_t rgb, YuvRange range) {
  // A 2 x 2 picture fills exactly one chroma block, so each first sample belongs to the colour
  // alone.
  const Planes planes = convert(std::vector<uint32_t>(4, rgb), 2, 2, range);
  return {planes.luma[0], planes.cb[0], planes.cr[0]};
}

TEST(Yuv, ColoursTakeTheirBt709Levels) {
  struct Case {
    uint32_t rgb;
    Sample limited;
    Sample full;
  };
  const Case cases[] = {
      {0x000000, {16, 128, 128}, {0, 128, 128}},  {0xFFFFFF, {235, 128, 128}, {255, 128, 128}},
      {0xFF0000, {63, 102, 240}, {54, 99, 255}},  {0x00FF00, {173, 42, 26}, {182, 30, 12}},
      {0x0000FF, {32, 240, 118}, {18, 255, 116}}, {0x8040C0, {91, 178, 151}, {87, 185, 154}},
      {0xE01010, {68, 107, 219}, {60, 104, 232}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(of_flat(c.rgb, YuvRange::limited), c.limited) << std::hex << c.rgb;
    EXPECT_EQ(of_flat(c.rgb, YuvRange::full), c.full) << std::hex << c.rgb;
  }
}

TEST(Yuv, EveryGreyIsItsOwnLevelWithNoColour) {
  for (uint32_t level = 0; level < 256; ++level) {
    const uint32_t grey = level * 0x010101u;
    EXPECT_EQ(of_flat(grey, YuvRange::full), (Sample{static_cast<int>(level), 128, 128})) << level;
    // 219 steps for 255: the nearest studio level.
    const int studio = static_cast<int>(16 + (219 * level + 127) / 255);
    EXPECT_EQ(of_flat(grey, YuvRange::limited), (Sample{studio, 128, 128})) << level;
  }
}

TEST(Yuv, ChromaIsTheMeanOfItsBlockAndOddEdgesCountTwice) {
  // A 3 x 3 picture: the first block holds two whites and two blacks (a
  // grey in the mean: no colour), the right column pairs with itself, the
  // bottom row too.
  const uint32_t W = 0xFFFFFF;
  const uint32_t K = 0x000000;
  const uint32_t R = 0xFF0000;
  // Chroma blocks: the top left is W K over K W, the top right and bottom left are each two reds
  // paired with themselves, and the blue corner stands alone for its block.
  const std::vector<uint32_t> pixels = {W, K, R,  //
                                        K, W, R,  //
                                        R, R, 0x0000FF};
  const Planes planes = convert(pixels, 3, 3, YuvRange::limited);
  EXPECT_EQ(planes.luma, (std::vector<uint8_t>{235, 16, 63, 16, 235, 63, 63, 63, 32}));
  EXPECT_EQ((Sample{0, planes.cb[0], planes.cr[0]}), (Sample{0, 128, 128}));
  const Sample red = of_flat(R, YuvRange::limited);
  EXPECT_EQ((Sample{0, planes.cb[1], planes.cr[1]}), (Sample{0, red.cb, red.cr}));
  EXPECT_EQ((Sample{0, planes.cb[2], planes.cr[2]}), (Sample{0, red.cb, red.cr}));
  const Sample blue = of_flat(0x0000FF, YuvRange::limited);
  EXPECT_EQ((Sample{0, planes.cb[3], planes.cr[3]}), (Sample{0, blue.cb, blue.cr}));
}

class YuvLevelTest : public testing::TestWithParam<SimdLevel> {
 protected:
  void SetUp() override {
    // A level this machine lacks is skipped, with the reason given.
    if (const std::string missing = simd_level_missing(GetParam()); !missing.empty()) {
      GTEST_SKIP() << missing;
    }
  }
  // Lifts the limit to the widest level again so later tests run at the best one.
  void TearDown() override { simd_limit_level(SimdLevel::avx2); }
};

TEST_P(YuvLevelTest, EveryPathGivesTheScalarSamples) {
  std::mt19937 random(23);
  // 53 x 7 has an odd width and height, and 1030 is a wide row, so remainder columns and edge rows
  // pass through each path.
  for (const auto& [width, height] : {std::pair{64, 4}, std::pair{53, 7}, std::pair{1030, 2}}) {
    std::vector<uint32_t> pixels(static_cast<std::size_t>(width * height));
    for (uint32_t& p : pixels) {
      p = static_cast<uint32_t>(random());
    }
    for (YuvRange range : {YuvRange::limited, YuvRange::full}) {
      // The scalar result is the reference the chosen level must match.
      simd_limit_level(SimdLevel::scalar);
      const Planes expected = convert(pixels, width, height, range);
      simd_limit_level(GetParam());
      const Planes planes = convert(pixels, width, height, range);
      EXPECT_EQ(planes.luma, expected.luma) << width << " x " << height;
      EXPECT_EQ(planes.cb, expected.cb) << width << " x " << height;
      EXPECT_EQ(planes.cr, expected.cr) << width << " x " << height;
    }
  }
}

// One instance per level, each named after its level.
INSTANTIATE_TEST_SUITE_P(Levels, YuvLevelTest, testing::ValuesIn(EVERY_SIMD_LEVEL), simd_level_test_name);

}  // namespace
