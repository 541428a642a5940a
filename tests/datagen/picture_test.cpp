#include "tools/datagen/picture.h"
#include "tools/datagen/pictures.h"

#include <gtest/gtest.h>

namespace {

TEST(Picture, ReduceAveragesTheAreaEachPixelCovers) {
  // Three columns into two: each target pixel covers one and a half source
  // pixels. The source has a white border that only the whole area takes in.
  OwnedCanvas source(canvas_create(5, 3));
  canvas_fill(source.get(), canvas_pack(255, 255, 255, 255));
  source->pixels[5 + 1] = canvas_pack(0, 0, 0, 255);
  source->pixels[5 + 2] = canvas_pack(255, 90, 30, 255);
  source->pixels[5 + 3] = canvas_pack(0, 0, 0, 255);
  OwnedCanvas target(canvas_create(2, 1));
  picture_reduce(source.get(), {1, 1, 3, 1}, target.get());
  EXPECT_EQ(target->pixels[0], canvas_pack(85, 30, 10, 255));
  EXPECT_EQ(target->pixels[1], canvas_pack(85, 30, 10, 255));
  // Five by three into two by one: each covers two and a half by three.
  picture_reduce(source.get(), {0, 0, 5, 3}, target.get());
  EXPECT_EQ(target->pixels[0], canvas_pack(221, 210, 206, 255));
  EXPECT_EQ(target->pixels[1], canvas_pack(221, 210, 206, 255));
}

TEST(Picture, SourceOverCompositingAndStraightColourOut) {
  Picture picture(2, 1);
  Mask half(2, 1);
  half.at(0, 0) = 1.0f;
  half.at(1, 0) = 0.5f;
  picture.fill(half, paint_solid(rgb(0x336699)));
  picture.fill(half, paint_solid(rgb(0xFFFFFF)), 0.5f);
  const OwnedCanvas canvas = picture.to_canvas();
  EXPECT_EQ(canvas->has_alpha, 1);
  // Full coverage: half white over the colour, opaque.
  EXPECT_EQ(canvas->pixels[0], canvas_pack(0x99, 0xB3, 0xCC, 255));
  // Half coverage twice: alpha 0.5 + 0.25 x 0.5, colour a straight mix of the two.
  const Rgba second = picture.at(1, 0);
  EXPECT_NEAR(second.a, 0.625f, 1e-6);
  EXPECT_NEAR(second.r, (0.2f * 0.5f * 0.75f + 0.25f) / 0.625f, 1e-6);
}

TEST(Picture, IconIsAnOpaqueTileWithTheWhiteCrystalAndClearCorners) {
  for (int size : {256, 48}) {
    const OwnedCanvas icon = picture_icon(size);
    ASSERT_EQ(icon->width, size);
    ASSERT_EQ(icon->height, size);
    const auto pixel = [&](int x, int y) { return icon->pixels[y * size + x]; };
    EXPECT_EQ(pixel(0, 0) >> 24, 0u) << size;
    EXPECT_EQ(pixel(size - 1, size - 1) >> 24, 0u) << size;
    EXPECT_EQ(pixel(size / 2, size / 2), canvas_pack(255, 255, 255, 255)) << size;
    // The tile above the top arm's tip: opaque and blue.
    const uint32_t tile = pixel(size / 2, size / 16);
    EXPECT_EQ(tile >> 24, 255u) << size;
    EXPECT_GT(tile & 0xFF, (tile >> 16) & 0xFF) << size;
  }
}

}  // namespace
