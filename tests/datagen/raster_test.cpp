/*
 * Checks the path rasteriser's coverage masks. Each pixel holds the fraction of its area inside
 * the path, cut at the mask borders, with holes subtracted and overlapping parts counted once. A
 * blur is then checked to spread coverage without losing any of it.
 */
#include "tools/datagen/raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <numeric>
#include <vector>

namespace {

Path rectangle(double x0, double y0, double x1, double y1, bool hole = false) {
  Path path;
  path.polygon(std::vector<Vec2>{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, hole);
  return path;
}

double total(const Mask& mask) { return std::accumulate(mask.coverage.begin(), mask.coverage.end(), 0.0); }

TEST(Raster, FractionalEdgesGiveTheCoveredArea) {
  const Mask mask = raster_fill(rectangle(1.25, 1.0, 3.75, 2.5), 5, 4);
  // Row 1 spans y from 1 to 2 in full, so each edge pixel holds 0.75 of its width (x from 1.25 to
  // 2). Row 2 stops at y 2.5, which halves each value.
  const float expected[4][5] = {
      {0, 0, 0, 0, 0}, {0, 0.75f, 1, 0.75f, 0}, {0, 0.375f, 0.5f, 0.375f, 0}, {0, 0, 0, 0, 0}};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 5; ++x) {
      EXPECT_NEAR(mask.at(x, y), expected[y][x], 1e-5) << x << "," << y;
    }
  }
}

TEST(Raster, DiagonalEdgeSplitsAPixelInHalf) {
  Path triangle;
  triangle.polygon(std::vector<Vec2>{{0, 0}, {1, 0}, {0, 1}});
  EXPECT_NEAR(raster_fill(triangle, 2, 2).at(0, 0), 0.5f, 1e-5);
  EXPECT_NEAR(total(raster_fill(triangle, 2, 2)), 0.5, 1e-5);
}

TEST(Raster, ShapesReachingPastTheBordersKeepTheirInsideCoverage) {
  // A long sloped edge that enters from the left border and leaves through the right.
  Path sloped;
  sloped.polygon(std::vector<Vec2>{{-4, 0}, {8, 3}, {8, 6}, {-4, 6}});
  const Mask clipped = raster_fill(sloped, 4, 6);
  // Moved 4 to the right, the shape spans x from 0 to 12 and fits the wider mask whole, so columns
  // 4 to 7 of that mask give the unclipped coverage.
  const Mask wide = raster_fill(sloped.transformed({4, 0}), 12, 6);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 4; ++x) {
      EXPECT_NEAR(clipped.at(x, y), wide.at(x + 4, y), 1e-5) << x << "," << y;
    }
  }
}

TEST(Raster, DiscCoversItsArea) {
  Path disc;
  disc.circle({16.3, 15.7}, 10.5);
  EXPECT_NEAR(total(raster_fill(disc, 32, 32)), std::numbers::pi * 10.5 * 10.5, 0.5);
}

TEST(Raster, HolesCutOutAndOverlapsDoNotDoubleUp) {
  Path ring = rectangle(0, 0, 6, 6);
  ring.append(rectangle(2, 2, 4, 4, true));
  ring.append(rectangle(0, 0, 3, 1));  // overlaps the outer square
  const Mask mask = raster_fill(ring, 6, 6);
  EXPECT_FLOAT_EQ(mask.at(0, 0), 1.0f);
  EXPECT_FLOAT_EQ(mask.at(1, 1), 1.0f);
  EXPECT_FLOAT_EQ(mask.at(2, 2), 0.0f);
  EXPECT_FLOAT_EQ(mask.at(3, 3), 0.0f);
  // The outer square gives 36 and the hole takes away 4, leaving 32. The extra rectangle lies
  // inside the square and adds nothing.
  EXPECT_NEAR(total(mask), 32.0, 1e-4);
}

TEST(Raster, BlurKeepsTheTotalAwayFromTheBorders) {
  Mask mask = raster_fill(rectangle(20, 20, 24, 24), 44, 44);
  mask_blur(mask, 3);
  EXPECT_NEAR(total(mask), 16.0, 1e-3);
  EXPECT_GT(mask.at(14, 22), 0.0f);
  EXPECT_LT(mask.at(22, 22), 1.0f);
}

}  // namespace
