#pragma once

#include "canvas/canvas.h"
#include "render/render.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

// The renderer's state is global: every test starts from the start values on a
// fresh 512 x 384 screen and an initialised renderer.
class RendererTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// A canvas whose pixels a test owns, optionally made the renderer's target.
struct TestCanvas {
  TestCanvas(int32_t width, int32_t height, uint32_t fill = 0);
  uint32_t& at(int32_t x, int32_t y) { return pixels[static_cast<std::size_t>(y * canvas.width + x)]; }
  uint32_t at(int32_t x, int32_t y) const { return pixels[static_cast<std::size_t>(y * canvas.width + x)]; }
  void make_target() { sr_target = canvas; }
  // (x, y) of every pixel that differs from `fill`, row by row.
  std::vector<std::pair<int32_t, int32_t>> changed(uint32_t fill) const;

  std::vector<uint32_t> pixels;
  Canvas canvas;
};

// Texture pixels from f(column, row).
std::vector<uint32_t> texture_pixels(int32_t width, int32_t height, const std::function<uint32_t(int32_t, int32_t)>& f);

// A texel that names its own column and row, so the canvas shows what was sampled.
constexpr uint32_t coded_texel(int32_t column, int32_t row) {
  return 0xFF000000u | (static_cast<uint32_t>(row) << 8) | static_cast<uint32_t>(column);
}
constexpr int32_t texel_column(uint32_t pixel) { return static_cast<int32_t>(pixel & 0xFF); }
constexpr int32_t texel_row(uint32_t pixel) { return static_cast<int32_t>((pixel >> 8) & 0xFF); }

struct ScreenCorner {
  float sx, sy;
  float u = 0;
  float v = 0;
};
// A projected triangle as the flush hands it to a rasteriser.
RenderTriangle screen_triangle(ScreenCorner c0, ScreenCorner c1, ScreenCorner c2);

// Uploads a width x height texture of one colour and returns its id.
int upload_solid_texture(int32_t width, int32_t height, uint32_t colour);
