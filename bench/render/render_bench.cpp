// The snowfall's frame, drawn by our renderer and by Mesa's software OpenGL:
// 200 flakes, two triangles each, textured from a 256 x 256 picture with
// alpha and added onto a 512 x 384 canvas weighted by the texel's alpha.

#include "app/snow.h"
#include "canvas/canvas.h"
#include "render/combine.h"
#include "render/render.h"

#include <GL/gl.h>
#include <GL/osmesa.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

constexpr float DEPTH = 8.0f;  // the scenes' snow depth

// A soft round flake: white, its alpha falling off from the centre.
std::vector<uint32_t> flake_texture() {
  std::vector<uint32_t> pixels(256 * 256);
  for (int r = 0; r < 256; ++r) {
    for (int c = 0; c < 256; ++c) {
      const double distance = std::hypot(c - 127.5, r - 127.5) / 127.5;
      const int alpha = static_cast<int>(std::clamp(255.0 * (1.0 - distance), 0.0, 255.0));
      pixels[static_cast<std::size_t>(r * 256 + c)] = canvas_pack(255, 255, 255, alpha);
    }
  }
  return pixels;
}

// The demo's own flake field, let fall for six seconds of 60 Hz frames so
// that it spreads over the screen as in a running demo.
std::array<Snowflake, SNOW_FLAKE_COUNT> falling_flakes(int32_t texture) {
  std::array<Snowflake, SNOW_FLAKE_COUNT> flakes;
  SnowRandom random = SNOW_RANDOM_START;
  snow_init(flakes, texture, random);
  for (int frame = 0; frame < 360; ++frame) {
    snow_update(flakes, 1.0f / 60.0f, random);
  }
  return flakes;
}

struct TukRenderer {
  TukRenderer() {
    canvas_screen_init();
    sr_init();
    sr_enable(SR_TEXTURE);
    const std::vector<uint32_t> pixels = flake_texture();
    texture = sr_upload_texture(256, 256, 4, pixels.data());
    const std::vector<uint32_t> opaque(pixels.size(), 0xFFFFFFFFu);
    opaque_texture = sr_upload_texture(256, 256, 4, opaque.data());
  }
  ~TukRenderer() {
    sr_shutdown();
    canvas_screen_free();
  }
  TukRenderer(const TukRenderer&) = delete;
  TukRenderer& operator=(const TukRenderer&) = delete;
  int32_t texture = -1;
  int32_t opaque_texture = -1;  // every covered pixel shows, for counting
};

// Pixels the frame blends: each flake drawn alone, opaque, onto a clear
// screen and counted.
int64_t blended_pixels(std::span<const Snowflake> flakes, const TukRenderer& renderer) {
  int64_t count = 0;
  for (Snowflake flake : flakes) {
    flake.texture = renderer.opaque_texture;
    canvas_screen_clear();
    snow_draw({&flake, 1}, nullptr, DEPTH);
    count +=
        std::count_if(screen_canvas.pixels, screen_canvas.pixels + WIDTH * HEIGHT, [](uint32_t p) { return p != 0; });
  }
  canvas_screen_clear();
  return count;
}

void report_pixels(benchmark::State& state, int64_t pixels) {
  state.counters["blended_px"] = static_cast<double>(pixels);
  state.counters["time_per_px"] = benchmark::Counter(
      static_cast<double>(pixels), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_tuk_snowfall_frame(benchmark::State& state) {
  TukRenderer renderer;
  const auto flakes = falling_flakes(renderer.texture);
  const int64_t pixels = blended_pixels(flakes, renderer);
  for (auto _ : state) {
    snow_draw(flakes, nullptr, DEPTH);
    benchmark::DoNotOptimize(screen_canvas.pixels[0]);
    benchmark::ClobberMemory();
  }
  report_pixels(state, pixels);
}
BENCHMARK(BM_tuk_snowfall_frame)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The same frame through OpenGL 1 immediate mode: per flake a modelview
// matrix and one glBegin/glEnd of two triangles, then glFinish. The GL eye
// looks down -z with y up, so corner (x, y, 1) of ours is (x, -y, -1) there.
void BM_mesa_snowfall_frame(benchmark::State& state) {
  std::vector<uint32_t> framebuffer(static_cast<std::size_t>(WIDTH * HEIGHT), 0);
  OSMesaContext context = OSMesaCreateContextExt(OSMESA_BGRA, 0, 0, 0, nullptr);
  if (context == nullptr || !OSMesaMakeCurrent(context, framebuffer.data(), GL_UNSIGNED_BYTE, WIDTH, HEIGHT)) {
    state.SkipWithError("OSMesa context not available");
    return;
  }
  OSMesaPixelStore(OSMESA_Y_UP, 0);
  glViewport(0, 0, WIDTH, HEIGHT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-1, 1, -0.75, 0.75, 1, 1000);  // focal length 256 pixels
  glMatrixMode(GL_MODELVIEW);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);

  const std::vector<uint32_t> pixels = flake_texture();
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 256, 256, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);

  TukRenderer renderer;  // the same field, and pixel count, as ours
  const auto flakes = falling_flakes(renderer.texture);
  const float s = flakes[0].half_size;
  for (auto _ : state) {
    for (const Snowflake& f : flakes) {
      glLoadIdentity();
      glTranslatef(f.x, f.y, -DEPTH);
      glBegin(GL_TRIANGLES);
      glTexCoord2f(0, 1);
      glVertex3f(-s, s, -1);
      glTexCoord2f(1, 1);
      glVertex3f(s, s, -1);
      glTexCoord2f(1, 0);
      glVertex3f(s, -s, -1);
      glTexCoord2f(1, 0);
      glVertex3f(s, -s, -1);
      glTexCoord2f(0, 0);
      glVertex3f(-s, -s, -1);
      glTexCoord2f(0, 1);
      glVertex3f(-s, s, -1);
      glEnd();
    }
    glFinish();
    benchmark::DoNotOptimize(framebuffer[0]);
    benchmark::ClobberMemory();
  }
  state.SetLabel(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

  report_pixels(state, blended_pixels(flakes, renderer));
  glDeleteTextures(1, &texture);
  OSMesaDestroyContext(context);
}
BENCHMARK(BM_mesa_snowfall_frame)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
