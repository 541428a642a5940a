/*
 * Checks texture_load, which decodes a PNG blob, registers it with the renderer as a texture, and
 * records the id and a shortened name in a TextureAsset. Ids count up from 0 with each load until
 * TearDown calls sr_shutdown. A blob that fails to decode has its name printed, yet still gets an
 * id, pointing at a 0 x 0 texture.
 */
#include "app/texture.h"
#include "canvas/canvas.h"
#include "render/render.h"
#include "tests/assets/png_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class TextureLoad : public testing::Test {
 protected:
  void TearDown() override { sr_shutdown(); }  // frees the textures and restarts the ids
};

// A 4 x 3 picture with alpha whose every pixel differs.
PngPicture picture_with_alpha() {
  PngPicture p{4, 3, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, {}, {}, {}, {}};
  for (uint16_t i = 0; i < 12; ++i) {
    // Samples go in red, green, blue, alpha order. The largest values, 220 and 231, still fit in
    // eight bits, so no two pixels can collide.
    p.samples.insert(p.samples.end(), {uint16_t(i * 20), uint16_t(255 - i), uint16_t(i), uint16_t(i * 21)});
  }
  return p;
}

TEST_F(TextureLoad, RegistersTheDecodedPicture) {
  const std::vector<uint8_t> file = png_write_picture(picture_with_alpha());
  TextureAsset first;
  TextureAsset second;
  // Returns 1 for each successful load, and the second load takes the next id.
  EXPECT_EQ(texture_load(first, blob_from_bytes("snow.png", file)), 1);
  EXPECT_EQ(texture_load(second, blob_from_bytes("intro.png", file)), 1);
  EXPECT_EQ(first.texture, 0);
  EXPECT_EQ(second.texture, 1);
  EXPECT_STREQ(first.name, "snow.png");
  EXPECT_STREQ(second.name, "intro.png");

  const Canvas* texture = sr_texture(first.texture);
  ASSERT_NE(texture, nullptr);
  ASSERT_EQ(texture->width, 4);
  ASSERT_EQ(texture->height, 3);
  for (uint32_t i = 0; i < 12; ++i) {
    // Each pixel packs alpha, red, green and blue from the high byte down. For example, pixel 1 is
    // 21 << 24 | 20 << 16 | 254 << 8 | 1.
    EXPECT_EQ(texture->pixels[i], (i * 21) << 24 | (i * 20) << 16 | (255 - i) << 8 | i) << i;
  }
}

TEST_F(TextureLoad, KeepsNineteenCharactersOfTheName) {
  const std::vector<uint8_t> file = png_write_picture(picture_with_alpha());
  TextureAsset asset;
  // Fills the name with 'x' first, so the string below only ends at 19 characters if the load
  // wrote the terminator.
  std::fill(std::begin(asset.name), std::end(asset.name), 'x');
  texture_load(asset, blob_from_bytes("a_rather_long_picture_name.png", file));
  EXPECT_EQ(std::string(asset.name), "a_rather_long_pictu");
}

// A picture that does not decode still gets an id, of an empty texture that
// nothing draws: the snowfall without its snow.
TEST_F(TextureLoad, AFailedDecodeRegistersAnEmptyTextureThatDrawsNothing) {
  const std::vector<uint8_t> not_a_png = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
  TextureAsset asset;
  testing::internal::CaptureStdout();
  // Even a failed decode returns 1 and prints the blob's name on a line of its own.
  EXPECT_EQ(texture_load(asset, blob_from_bytes("snow.png", not_a_png)), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "snow.png\n");
  EXPECT_EQ(asset.texture, 0);
  const Canvas* texture = sr_texture(asset.texture);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->width, 0);
  EXPECT_EQ(texture->height, 0);

  canvas_screen_init();
  sr_init();
  sr_enable(SR_TEXTURE);
  // A one-triangle frame with the empty texture bound: the triangle is queued, but no pixel may
  // change.
  sr_begin_frame();
  sr_bind_texture(asset.texture);
  sr_load_identity();
  sr_vertex(-1, -1, 9);
  sr_vertex(1, -1, 9);
  sr_vertex(1, 1, 9);
  sr_flush();
  // One entry in the sort list proves the triangle reached the renderer and was not dropped before
  // it.
  EXPECT_EQ(sr_sort_list.count, 1);
  EXPECT_TRUE(
      std::all_of(screen_canvas.pixels, screen_canvas.pixels + WIDTH * HEIGHT, [](uint32_t p) { return p == 0; }));
  sr_disable(SR_TEXTURE);
  canvas_screen_free();
}

}  // namespace
