/*
 * Tests the line and outline drawers against hand-listed pixel sets. Each test draws into a 24 x
 * 16 canvas that the fixture makes the render target, then compares `canvas.changed(0)`, the
 * pixels no longer 0 in row-major order, with the expected list. Lines are checked in both
 * directions, partly and wholly off the canvas, and triangle outlines are checked for how their
 * float corners become whole pixels.
 */
#include "render/outline.h"
#include "render/render.h"
#include "tests/render/render_test_support.h"

#include <gtest/gtest.h>

namespace {

using Pixels = std::vector<std::pair<int32_t, int32_t>>;

class Outline : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    canvas.make_target();
  }
  // Small enough that lines from x = -3 to 26 cross both side borders.
  TestCanvas canvas{24, 16};
};

// Orders pixels by row, then column, so a case can list its pixels in drawing order and still
// compare equal to the row-major list from `canvas.changed`.
Pixels sorted(Pixels p) {
  std::sort(p.begin(), p.end(),
            [](auto a, auto b) { return std::pair(a.second, a.first) < std::pair(b.second, b.first); });
  return p;
}

TEST_F(Outline, BresenhamLinesDrawTheSamePixelsEitherWay) {
  struct Case {
    int32_t x0, y0, x1, y1;
    Pixels pixels;
  };
  const Case cases[] = {
      {10, 10, 13, 11, {{10, 10}, {11, 10}, {12, 11}, {13, 11}}},
      {0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
      {5, 5, 5, 5, {{5, 5}}},
      {2, 8, 6, 4, {{2, 8}, {3, 7}, {4, 6}, {5, 5}, {6, 4}}},  // dx = dy: the minor coordinate steps every pixel
      {3, 2, 9, 2, {{3, 2}, {4, 2}, {5, 2}, {6, 2}, {7, 2}, {8, 2}, {9, 2}}},
      {7, 1, 7, 4, {{7, 1}, {7, 2}, {7, 3}, {7, 4}}},
      {0, 3, 4, 1, {{0, 3}, {1, 2}, {2, 2}, {3, 1}, {4, 1}}},  // rising; a tie (e = 0) steps the row
  };
  for (const Case& c : cases) {
    for (bool reversed : {false, true}) {
      // Cleared before each direction, so the reversed line cannot pass on pixels left by the
      // forward one.
      std::fill(canvas.pixels.begin(), canvas.pixels.end(), 0u);
      if (reversed) {
        sr_draw_line(c.x1, c.y1, c.x0, c.y0, 0xFFFFFFFF);
      } else {
        sr_draw_line(c.x0, c.y0, c.x1, c.y1, 0xFFFFFFFF);
      }
      EXPECT_EQ(canvas.changed(0), sorted(c.pixels)) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
    }
  }
}

TEST_F(Outline, LinesOffTheCanvasPlotOnlyTheirInsidePixels) {
  sr_draw_line(-3, 2, 26, 2, 0xFF00FF00);
  Pixels expected;
  for (int32_t x = 0; x < 24; ++x) {
    expected.emplace_back(x, 2);
  }
  EXPECT_EQ(canvas.changed(0), expected);
  // This line lies wholly left of the canvas, so the changed set must still be just row 2.
  sr_draw_line(-50, -50, -10, 40, 0xFF00FF00);
  EXPECT_EQ(canvas.changed(0), expected);
}

TEST_F(Outline, TriangleCornersAreTruncated) {
  // Corners are truncated, not rounded: 10.9 becomes 10, 14.99 becomes 14 and 9.9 becomes 9.
  RenderTriangle t = screen_triangle({10.9f, 5.2f}, {14.99f, 5.7f}, {10.2f, 9.9f});
  sr_outline_triangle(&t, 0xFFABCDEF);
  // Corners (10, 5), (14, 5), (10, 9): two axis lines and a diagonal.
  const Pixels expected = {{10, 5}, {11, 5}, {12, 5}, {13, 5}, {14, 5}, {10, 6},
                           {13, 6}, {10, 7}, {12, 7}, {10, 8}, {11, 8}, {10, 9}};
  EXPECT_EQ(canvas.changed(0), expected);
  EXPECT_EQ(canvas.at(10, 5), 0xFFABCDEFu);
}

}  // namespace
