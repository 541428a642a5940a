#include "platform/simd.h"
#include "render/combine.h"
#include "render/raster.h"
#include "render/render.h"
#include "tests/render/reference_renderer.h"
#include "tests/render/render_test_support.h"
#include "tests/support/simd_levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

// The renderer against its plain reference, pixel for pixel: every combine
// mode, textures of several sizes, rows of every length and position, and
// whole frames through the flush.

namespace {

struct TextureSize {
  int32_t width, height;
};
// Powers of two take the masked addressing, the rest the wrapped one.
constexpr std::array<TextureSize, 5> TEXTURE_SIZES = {{{256, 256}, {64, 16}, {100, 50}, {3, 1}, {1, 1}}};

// Run at every instruction level; a level the processor lacks is reported skipped.
class RasterReference : public AtEverySimdLevel<RendererTest> {
 protected:
  static constexpr int32_t W = 45;  // odd sizes: rows end anywhere in a group of four
  static constexpr int32_t H = 37;

  void SetUp() override {
    AtEverySimdLevel::SetUp();
    if (IsSkipped()) {
      return;
    }
    for (const TextureSize& size : TEXTURE_SIZES) {
      textures.push_back(texture_pixels(size.width, size.height, [&](int32_t, int32_t) { return random(); }));
    }
    canvas.make_target();
  }

  Canvas texture(std::size_t index) {
    return {TEXTURE_SIZES[index].width, TEXTURE_SIZES[index].height, textures[index].data(), 0};
  }
  Canvas any_texture() { return texture(random() % TEXTURE_SIZES.size()); }

  void fill_canvas_randomly() {
    for (uint32_t& p : canvas.pixels) {
      p = random();
    }
  }

  // Runs draw on the canvas and reference on a copy of it; true when they
  // agree. Counts the runs in which draw changed a pixel.
  template <class Draw, class Reference>
  ::testing::AssertionResult same_pixels(Draw&& draw, Reference&& reference) {
    fill_canvas_randomly();
    const std::vector<uint32_t> before = canvas.pixels;
    draw();
    const std::vector<uint32_t> drawn = canvas.pixels;
    drawing_runs += drawn != before;
    canvas.pixels = before;
    reference();
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      if (drawn[i] != canvas.pixels[i]) {
        return ::testing::AssertionFailure()
               << "pixel " << i % W << "," << i / W << ": " << std::hex << drawn[i] << " for " << canvas.pixels[i];
      }
    }
    return ::testing::AssertionSuccess();
  }

  // A corner strictly inside the canvas; a third of them sit a hair off a
  // pixel row or column, where the fill rule decides.
  ScreenCorner any_corner() {
    std::uniform_real_distribution<float> x(0.01f, W - 1.01f);
    std::uniform_real_distribution<float> y(0.01f, H - 1.01f);
    std::uniform_real_distribution<float> texel(-300.0f, 600.0f);
    ScreenCorner c{x(random), y(random), texel(random), texel(random)};
    if (random() % 3 == 0) {
      const float hair = (static_cast<float>(random() % 5) - 2.0f) / 131072.0f;
      c.sx = std::clamp(std::round(c.sx) + hair, 0.01f, W - 1.01f);
      c.sy = std::clamp(std::round(c.sy) + hair, 0.01f, H - 1.01f);
    }
    return c;
  }

  // Large triangles, snowflake-sized ones and slivers.
  RenderTriangle any_triangle() {
    ScreenCorner c[3] = {any_corner(), any_corner(), any_corner()};
    if (random() % 2 == 0) {
      for (int k = 1; k < 3; ++k) {
        c[k].sx = std::clamp(c[0].sx + (c[k].sx - c[0].sx) / 4, 0.01f, W - 1.01f);
        c[k].sy = std::clamp(c[0].sy + (c[k].sy - c[0].sy) / 4, 0.01f, H - 1.01f);
      }
    }
    if (random() % 5 == 0) {
      c[1].sy = c[0].sy + 0.01f;
    }
    RenderTriangle t = screen_triangle(c[0], c[1], c[2]);
    std::uniform_real_distribution<float> texel(-300.0f, 600.0f);
    for (RenderVertex& corner : t.corners) {
      corner.tex1_u = texel(random);
      corner.tex1_v = texel(random);
    }
    return t;
  }

  std::mt19937 random{11};
  int drawing_runs = 0;
  std::vector<std::vector<uint32_t>> textures;
  TestCanvas canvas{W, H};
};

TEST_P(RasterReference, TrianglesMatchInEveryMode) {
  for (int trial = 0; trial < 6000; ++trial) {
    sr_framebuffer_combine_mode = trial % 9;  // 8 is no mode: blending draws nothing
    sr_texture_combine_mode = static_cast<int32_t>(random() % 9);
    const RenderTriangle t = any_triangle();
    const Canvas texture0 = any_texture();
    const Canvas texture1 = any_texture();
    if (trial % 3 == 0) {
      ASSERT_TRUE(same_pixels([&] { sr_raster_triangle_dual(texture0, texture1, &t); },
                              [&] { reference_raster_triangle_dual(texture0, texture1, t); }))
          << "dual, trial " << trial;
    } else {
      ASSERT_TRUE(
          same_pixels([&] { sr_raster_triangle(texture0, &t); }, [&] { reference_raster_triangle(texture0, t); }))
          << "trial " << trial;
    }
  }
  // Every ninth trial has no blend mode; a few triangles fall between pixel centres.
  EXPECT_GT(drawing_runs, 6000 * 3 / 4);
}

// Spans given directly may reach the canvas's last row and column.
TEST_P(RasterReference, SpansMatchUpToTheCanvasEnd) {
  std::uniform_int_distribution<int32_t> column(0, W);
  std::uniform_int_distribution<int32_t> step(-3 << 16, 3 << 16);
  const auto held = [](int32_t fixed) { return static_cast<float>(fixed); };
  for (int trial = 0; trial < 4000; ++trial) {
    sr_framebuffer_combine_mode = trial % 9;
    sr_texture_combine_mode = static_cast<int32_t>(random() % 9);
    // Vertical edges, so that every row keeps inside the canvas.
    int32_t left = column(random);
    int32_t right = column(random);
    if (left > right) {
      std::swap(left, right);
    }
    SpanEdge l{};
    l.x = held((left << 16) - static_cast<int32_t>(random() % 65536));
    l.u = held(static_cast<int32_t>(random() % (600 << 16)) - (100 << 16));
    l.v = held(static_cast<int32_t>(random() % (600 << 16)) - (100 << 16));
    l.du_dy = held(step(random));
    l.dv_dy = held(step(random));
    l.u1 = held(static_cast<int32_t>(random() % (600 << 16)));
    l.v1 = held(static_cast<int32_t>(random() % (600 << 16)));
    l.du1_dy = held(step(random));
    SpanEdge r{};
    r.x = held(right << 16);
    const int32_t first_row = static_cast<int32_t>(random() % H);
    const int32_t row_count = trial % 2 == 0 ? H - first_row : static_cast<int32_t>(random() % (H - first_row + 1));
    const SpanJob job{l, r, first_row, row_count, step(random), step(random), any_texture()};
    const DualSpanJob dual{
        l, r, first_row, row_count, job.du_dx, job.dv_dx, step(random), step(random), job.texture, any_texture()};
    const bool blend = sr_framebuffer_combine_mode != SR_COMBINE_OFF;
    ASSERT_TRUE(
        same_pixels([&] { blend ? sr_span_blend(job) : sr_span_copy(job); }, [&] { reference_span(job, blend); }))
        << "trial " << trial;
    ASSERT_TRUE(same_pixels([&] { blend ? sr_span_dual_blend(dual) : sr_span_dual_copy(dual); },
                            [&] { reference_dual_span(dual, blend); }))
        << "dual, trial " << trial;
  }
  // Two runs a trial; every ninth has no blend mode, and some spans are empty.
  EXPECT_GT(drawing_runs, 2 * 4000 * 3 / 4);
}

// Whole frames through sr_flush and through the plain flush: triangles in eye
// space crossing the screen's borders and the eye plane, facing either way,
// with and without a texture, a second texture or an outline.
class FlushReference : public AtEverySimdLevel<RendererTest> {
 protected:
  void SetUp() override {
    AtEverySimdLevel::SetUp();
    if (IsSkipped()) {
      return;
    }
    sr_enable(SR_TEXTURE);
    for (const TextureSize& size : TEXTURE_SIZES) {
      const std::vector<uint32_t> pixels =
          texture_pixels(size.width, size.height, [&](int32_t, int32_t) { return random(); });
      sr_upload_texture(size.width, size.height, 4, pixels.data());
    }
    sr_upload_texture(0, 0, 4, nullptr);  // a picture that failed to load
  }

  float any(float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); }

  void give_frame() {
    sr_begin_frame();
    for (int t = 0; t < 40; ++t) {
      sr_bind_texture(static_cast<int>(random() % (TEXTURE_SIZES.size() + 2)) - 1);
      sr_current_texture1 = random() % 6 == 0 ? static_cast<int32_t>(random() % TEXTURE_SIZES.size()) : -1;
      if (random() % 5 == 0) {
        sr_enable(SR_OUTLINE);
      } else {
        sr_disable(SR_OUTLINE);
      }
      sr_load_identity();
      if (random() % 3 == 0) {
        sr_rotate(any(-180, 180), any(-180, 180), any(-180, 180));
      }
      sr_translate(any(-12, 12), any(-9, 9), -any(-1, 30));
      sr_begin();
      for (int k = 0; k < 3; ++k) {
        sr_texcoord(any(-0.2f, 1.2f), any(-0.2f, 1.2f));
        sr_vertex(any(-4, 4), any(-4, 4), any(-3, 3));
      }
    }
  }

  std::mt19937 random{29};
};

TEST_P(FlushReference, FramesMatch) {
  int drawing_frames = 0;
  for (int frame = 0; frame < 300; ++frame) {
    give_frame();
    sr_framebuffer_combine_mode = frame % 9;
    sr_texture_combine_mode = static_cast<int32_t>(random() % 9);
    for (uint32_t& p : std::span(screen_canvas.pixels, WIDTH * HEIGHT)) {
      p = random();
    }
    const std::vector<uint32_t> before(screen_canvas.pixels, screen_canvas.pixels + WIDTH * HEIGHT);
    sr_flush();
    const std::vector<uint32_t> drawn(screen_canvas.pixels, screen_canvas.pixels + WIDTH * HEIGHT);
    std::copy(before.begin(), before.end(), screen_canvas.pixels);
    reference_flush();
    int differing = 0;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      differing += drawn[i] != screen_canvas.pixels[i];
    }
    ASSERT_EQ(differing, 0) << "frame " << frame;
    drawing_frames += drawn != before;
  }
  EXPECT_GT(drawing_frames, 250);
}

INSTANTIATE_TEST_SUITE_P(Levels, FlushReference, ::testing::ValuesIn(EVERY_SIMD_LEVEL), simd_level_test_name);
INSTANTIATE_TEST_SUITE_P(Levels, RasterReference, ::testing::ValuesIn(EVERY_SIMD_LEVEL), simd_level_test_name);

}  // namespace
