/*
 * Puts the renderer's global state back to its start values before each test and tears it down
 * afterwards, and builds the canvases, texture pixels and screen triangles the render tests draw
 * with. SetUp builds the screen first and calls sr_init last, after every global is reset;
 * TearDown undoes the two in reverse order.
 */
#include "tests/render/render_test_support.h"

void RendererTest::SetUp() {
  canvas_screen_init();
  sr_triangle_count = 0;
  sr_current_texture0 = -1;
  sr_current_texture1 = -1;
  sr_texture_combine_mode = 0;
  sr_framebuffer_combine_mode = 4;
  sr_current_matrix = Mat4{};
  sr_corner_count = 0;
  sr_corner_positions = {};
  sr_corner_texcoords0 = {};
  sr_corner_texcoords1 = {};
  sr_corner_normals = {};
  // Corner 0 starts white and the other two black, the same start colours the start-values test
  // checks.
  sr_corner_colours = {{{255, 255, 255}, {0, 0, 0}, {0, 0, 0}}};
  // Steps through the gaps in the capability range too, not only the codes the table holds.
  for (unsigned code = SR_TEXTURE; code <= SR_RESERVED_1018; ++code) {
    sr_disable(code);
  }
  sr_trace_done = 1;
  sr_init();
}

void RendererTest::TearDown() {
  sr_shutdown();
  canvas_screen_free();
}

// canvas points into pixels, so pixels must stay declared first; a copied TestCanvas would keep
// pointing at the original's buffer.
TestCanvas::TestCanvas(int32_t width, int32_t height, uint32_t fill)
    : pixels(static_cast<std::size_t>(width * height), fill), canvas{width, height, pixels.data(), 0} {}

// Scans top row first, left to right within a row.
std::vector<std::pair<int32_t, int32_t>> TestCanvas::changed(uint32_t fill) const {
  std::vector<std::pair<int32_t, int32_t>> result;
  for (int32_t y = 0; y < canvas.height; ++y) {
    for (int32_t x = 0; x < canvas.width; ++x) {
      if (at(x, y) != fill) {
        result.emplace_back(x, y);
      }
    }
  }
  return result;
}

std::vector<uint32_t> texture_pixels(int32_t width, int32_t height,
                                     const std::function<uint32_t(int32_t, int32_t)>& f) {
  // Row-major, and f is called with (column, row), not (row, column).
  std::vector<uint32_t> pixels(static_cast<std::size_t>(width * height));
  for (int32_t r = 0; r < height; ++r) {
    for (int32_t c = 0; c < width; ++c) {
      pixels[static_cast<std::size_t>(r * width + c)] = f(c, r);
    }
  }
  return pixels;
}

RenderTriangle screen_triangle(ScreenCorner c0, ScreenCorner c1, ScreenCorner c2) {
  RenderTriangle t;
  const ScreenCorner corners[3] = {c0, c1, c2};
  // Only the screen position and the unit 0 coordinates are set; every other vertex field keeps
  // its default.
  for (std::size_t k = 0; k < 3; ++k) {
    t.corners[k].sx = corners[k].sx;
    t.corners[k].sy = corners[k].sy;
    t.corners[k].tex0_u = corners[k].u;
    t.corners[k].tex0_v = corners[k].v;
  }
  return t;
}

int upload_solid_texture(int32_t width, int32_t height, uint32_t colour) {
  const std::vector<uint32_t> pixels(static_cast<std::size_t>(width * height), colour);
  // Returns whatever sr_upload_texture returns, so -1 once every slot is taken.
  return sr_upload_texture(width, height, 4, pixels.data());
}
