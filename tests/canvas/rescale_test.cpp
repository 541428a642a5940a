/*
 * Tests canvas_rescale, which resizes a canvas in place by nearest-neighbour sampling. Each case
 * fills a canvas with pixels that encode their own coordinates, rescales it, and reads back which
 * source column and row every new pixel came from. Other cases check that a side below one, or a
 * bad factor, leaves the size and the pixel block untouched. The last test checks that sides past
 * 32768 still step correctly.
 */
#include "canvas/rescale.h"
#include "tests/canvas/test_canvases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A rescale and the source column and row that every new column and row takes.
struct RescaleCase {
  std::string name;
  int32_t width, height;
  float factor_x, factor_y;
  std::vector<int32_t> columns, rows;
};

TEST(Rescale, PicksTheNearestPixelTowardTheTopLeft) {
  // The expected lists match floor(j * old / new), with the new side truncated: width 5 at 0.7
  // gives 3, and steps of 5/3 land at 0, 1.67 and 3.33, so columns 0, 1 and 3.
  const std::vector<RescaleCase> cases = {
      {"2 x 2 doubled: every pixel fills a 2 x 2 block", 2, 2, 2.0f, 2.0f, {0, 0, 1, 1}, {0, 0, 1, 1}},
      {"4 x 4 halved keeps columns and rows 0 and 2", 4, 4, 0.5f, 0.5f, {0, 2}, {0, 2}},
      {"width 3 by 1.5 steps 0.75", 3, 1, 1.5f, 1.0f, {0, 0, 1, 2}, {0}},
      {"sides are truncated: 5 x 0.7 = 3.5 gives 3", 5, 2, 0.7f, 1.0f, {0, 1, 3}, {0, 1}},
      {"unchanged size copies", 3, 2, 1.0f, 1.0f, {0, 1, 2}, {0, 1}},
  };
  for (const RescaleCase& c : cases) {
    // Each case runs with both alpha flags, and the flag must come through the rescale unchanged.
    for (int32_t has_alpha : {0, 1}) {
      SCOPED_TRACE(c.name + (has_alpha ? ", with alpha" : ""));
      OwnedCanvas canvas = coordinate_canvas(c.width, c.height, 0xFF, has_alpha);
      canvas_rescale(canvas.get(), c.factor_x, c.factor_y);
      ASSERT_EQ(canvas->width, static_cast<int32_t>(c.columns.size()));
      ASSERT_EQ(canvas->height, static_cast<int32_t>(c.rows.size()));
      EXPECT_EQ(canvas->has_alpha, has_alpha);
      for (int32_t i = 0; i < canvas->height; ++i) {
        for (int32_t j = 0; j < canvas->width; ++j) {
          EXPECT_EQ(pixel(canvas.get(), j, i), coordinate_pixel(c.columns[j], c.rows[i])) << j << ", " << i;
        }
      }
    }
  }
}

TEST(Rescale, LeavesTheCanvasUnchangedWhenASideWouldBeBelowOne) {
  struct Case {
    std::string name;
    float factor_x, factor_y;
  };
  const std::vector<Case> cases = {
      {"width 4 x 0.2 = 0.8", 0.2f, 1.0f}, {"height 3 x 0.3 = 0.9", 1.0f, 0.3f},  {"zero factor", 0.0f, 2.0f},
      {"negative factor", -1.0f, 1.0f},    {"not a number", std::nanf(""), 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OwnedCanvas canvas = coordinate_canvas(4, 3);
    const uint32_t* block = canvas->pixels;
    canvas_rescale(canvas.get(), c.factor_x, c.factor_y);
    EXPECT_EQ(canvas->width, 4);
    EXPECT_EQ(canvas->height, 3);
    // The pointer is the same, so a refused rescale must not reallocate the pixel block.
    EXPECT_EQ(canvas->pixels, block);
    EXPECT_EQ(pixel(canvas.get(), 3, 2), coordinate_pixel(3, 2));
  }
  // A default canvas with no pixel block is refused too and keeps its null pointer.
  Canvas empty{};
  canvas_rescale(empty, 2.0f, 2.0f);
  EXPECT_EQ(empty.width, 0);
  EXPECT_EQ(empty.pixels, nullptr);
}

TEST(Rescale, SidesOf32768AndMoreStepCorrectly) {
  // 40000 x 65536 does not fit in 32 bits; halving must still take every
  // second pixel.
  constexpr int32_t WIDE = 40000;
  // Values are written raw rather than through coordinate_pixel, which keeps only 12 bits of each
  // coordinate and so would repeat every 4096 pixels; the top bit set on row 1 tells the two rows
  // apart.
  OwnedCanvas canvas(canvas_create(WIDE, 2));
  for (int32_t x = 0; x < WIDE; ++x) {
    pixel(canvas.get(), x, 0) = static_cast<uint32_t>(x);
    pixel(canvas.get(), x, 1) = static_cast<uint32_t>(x) | 0x80000000u;
  }
  canvas_rescale(canvas.get(), 0.5f, 1.0f);
  ASSERT_EQ(canvas->width, WIDE / 2);
  ASSERT_EQ(canvas->height, 2);
  for (int32_t j = 0; j < WIDE / 2; ++j) {
    ASSERT_EQ(pixel(canvas.get(), j, 0), static_cast<uint32_t>(2 * j)) << j;
    ASSERT_EQ(pixel(canvas.get(), j, 1), static_cast<uint32_t>(2 * j) | 0x80000000u) << j;
  }

  OwnedCanvas tall(canvas_create(1, WIDE));
  for (int32_t y = 0; y < WIDE; ++y) {
    pixel(tall.get(), 0, y) = static_cast<uint32_t>(y);
  }
  // A quarter of 40000 rows leaves 10000, each taken from every fourth source row.
  canvas_rescale(tall.get(), 1.0f, 0.25f);
  ASSERT_EQ(tall->height, WIDE / 4);
  for (int32_t i = 0; i < WIDE / 4; ++i) {
    ASSERT_EQ(pixel(tall.get(), 0, i), static_cast<uint32_t>(4 * i)) << i;
  }
}

}  // namespace
