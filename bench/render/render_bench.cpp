// The snowfall's frame, drawn by our renderer and by Mesa's software OpenGL:
// 200 flakes, two triangles each, textured from a 256 x 256 picture with
// alpha and added onto a 512 x 384 canvas weighted by the texel's alpha.

#include "canvas/canvas.h"
#include "render/combine.h"
#include "render/render.h"

#include <GL/gl.h>
#include <GL/osmesa.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int FLAKE_COUNT = 200;
constexpr float HALF_SIZE = 0.2f;
constexpr float DEPTH = 8.0f;

struct Flake {
  float x, y;
  float fall_speed;
  float sway_centre;
  float sway_phase;
};

// Flakes started as the snowfall starts them, then let fall for six seconds
// of 60 Hz frames so that they spread over the screen as in a running demo.
std::vector<Flake> falling_flakes() {
  std::minstd_rand0 random;  // fixed seed: the same field every run
  const auto fall_speed = [&] { return -1.0f - static_cast<float>(random() % 400) / 100.0f; };
  std::vector<Flake> flakes(FLAKE_COUNT);
  for (Flake& f : flakes) {
    f.y = 10.0f;
    f.fall_speed = fall_speed();
    f.x = static_cast<float>(random() % 700) / 100.0f - 8.5f;
    f.sway_centre = f.x;
    f.sway_phase = static_cast<float>(random() % 100) / 10.0f;
  }
  const float frame_time = 1.0f / 60.0f;
  for (int frame = 0; frame < 360; ++frame) {
    for (Flake& f : flakes) {
      f.y += frame_time * f.fall_speed;
      f.sway_phase += frame_time;
      f.x = static_cast<float>(f.sway_centre + std::sin(static_cast<double>(f.sway_phase)) / 2);
      if (f.y < -10.0f) {
        f.y = 10.0f;
        f.fall_speed = fall_speed();
      }
    }
  }
  return flakes;
}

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

// The snowfall's triangles: per flake a matrix and two triangles of a square.
void give_snowfall(const std::vector<Flake>& flakes, int texture) {
  const float s = HALF_SIZE;
  sr_disable(SR_ENVIRONMENT_MAP);
  sr_begin_frame();
  for (const Flake& f : flakes) {
    sr_bind_texture(texture);
    sr_load_identity();
    sr_rotate(0, 0, 0);
    sr_translate(f.x, f.y, 0 - DEPTH);
    sr_begin();
    sr_texcoord(0, 1);
    sr_vertex(-s, -s, 1);
    sr_texcoord(1, 1);
    sr_vertex(s, -s, 1);
    sr_texcoord(1, 0);
    sr_vertex(s, s, 1);
    sr_end();
    sr_begin();
    sr_texcoord(1, 0);
    sr_vertex(s, s, 1);
    sr_texcoord(0, 0);
    sr_vertex(-s, s, 1);
    sr_texcoord(0, 1);
    sr_vertex(-s, -s, 1);
    sr_end();
  }
}

struct TukRenderer {
  TukRenderer() {
    canvas_screen_init();
    sr_init();
    sr_enable(SR_TEXTURE);
    const std::vector<uint32_t> pixels = flake_texture();
    texture = sr_upload_texture(256, 256, 4, pixels.data());
  }
  ~TukRenderer() {
    sr_shutdown();
    canvas_screen_free();
  }
  TukRenderer(const TukRenderer&) = delete;
  TukRenderer& operator=(const TukRenderer&) = delete;
  int texture = -1;
};

// Pixels the frame blends: each flake copied alone onto a clear screen and
// counted (every texel has colour, so every covered pixel shows).
int64_t blended_pixels(const std::vector<Flake>& flakes, int texture) {
  int64_t count = 0;
  sr_set_param(SR_FRAMEBUFFER_COMBINE, SR_COMBINE_OFF);
  for (const Flake& flake : flakes) {
    canvas_screen_clear();
    give_snowfall({flake}, texture);
    sr_flush();
    count += std::count_if(screen_canvas.pixels, screen_canvas.pixels + WIDTH * HEIGHT,
                           [](uint32_t p) { return p != 0; });
  }
  canvas_screen_clear();
  return count;
}

void report_pixels(benchmark::State& state, int64_t pixels) {
  state.counters["blended_px"] = static_cast<double>(pixels);
  state.counters["time_per_px"] = benchmark::Counter(static_cast<double>(pixels),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void BM_tuk_snowfall_frame(benchmark::State& state) {
  TukRenderer renderer;
  const std::vector<Flake> flakes = falling_flakes();
  const int64_t pixels = blended_pixels(flakes, renderer.texture);
  for (auto _ : state) {
    sr_set_param(SR_FRAMEBUFFER_COMBINE, SR_COMBINE_ALPHA_ADD);
    give_snowfall(flakes, renderer.texture);
    sr_flush();
    sr_set_param(SR_FRAMEBUFFER_COMBINE, SR_COMBINE_OFF);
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
  if (context == nullptr ||
      !OSMesaMakeCurrent(context, framebuffer.data(), GL_UNSIGNED_BYTE, WIDTH, HEIGHT)) {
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

  const std::vector<Flake> flakes = falling_flakes();
  const float s = HALF_SIZE;
  for (auto _ : state) {
    for (const Flake& f : flakes) {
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

  TukRenderer renderer;  // the same pixel count as ours, for the per-pixel figure
  report_pixels(state, blended_pixels(flakes, renderer.texture));
  glDeleteTextures(1, &texture);
  OSMesaDestroyContext(context);
}
BENCHMARK(BM_mesa_snowfall_frame)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
