// The scene's frame as the demo draws it, from the real data set, next to a
// memcpy of the frame (512 x 384 pixels) in the same run: the whole frame and
// each of its drawing steps, at a moment in the first, third and last stage.
// Every iteration draws the same frame: the show is stepped to the moment once
// and then held there.

#include "app/demo.h"
#include "app/scene.h"
#include "app/snow.h"
#include "app/timer.h"
#include "canvas/canvas.h"
#include "render/render.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr float FRAME_SECONDS = 1.0f / 60.0f;

// The moments measured, in seconds of running time.
constexpr std::array<int, 3> MOMENTS = {14, 50, 93};

// What the scenes keep from frame to frame, at one moment of the show.
struct ShowState {
  std::array<Snowflake, SNOW_FLAKE_COUNT> flakes;
  float running_time = 0;
  float scroll_pos = 0;
  int32_t stage = 0;
  OwnedCanvas picture;
  int32_t picture_x = 0;
  int32_t picture_y = 0;
};

OwnedCanvas copy_of(const Canvas& canvas) {
  OwnedCanvas copy(canvas_create(canvas.width, canvas.height));
  std::memcpy(copy->pixels, canvas.pixels, static_cast<std::size_t>(canvas.width) * canvas.height * sizeof(uint32_t));
  copy->has_alpha = canvas.has_alpha;
  return copy;
}

// The demo's start-up without window or sound, then the show stepped at 60
// frames a second through every moment, each one kept.
class Show {
 public:
  Show() {
    if (chdir(TUK_SCENE_BENCH_DIR) != 0) {
      std::perror(TUK_SCENE_BENCH_DIR);
      std::exit(1);
    }
    canvas_screen_init();
    sr_init();
    sr_enable(SR_TEXTURE);
    sr_enable(SR_RESERVED_1002);
    scene_setup();
    for (std::size_t m = 0; m < MOMENTS.size(); ++m) {
      while (running_time < static_cast<float>(MOMENTS[m])) {
        running_time += FRAME_SECONDS;
        scene_advance(FRAME_SECONDS);
      }
      ShowState& state = states_[m];
      state.flakes = snow_flakes;
      state.running_time = running_time;
      state.scroll_pos = scene_scroll_pos;
      state.stage = scene_stage;
      state.picture = copy_of(scene_picture.get());
      state.picture_x = scene_picture_x;
      state.picture_y = scene_picture_y;
    }
  }

  // Puts the scenes at the moment and draws its frame once.
  void hold(std::size_t moment) {
    const ShowState& state = states_[moment];
    snow_flakes = state.flakes;
    running_time = state.running_time;
    scene_scroll_pos = state.scroll_pos;
    scene_stage = state.stage;
    scene_show_picture(copy_of(state.picture.get()), state.picture_x, state.picture_y);
    frame_timer.delta = 0;
    scene_frame();
  }

 private:
  std::array<ShowState, MOMENTS.size()> states_;
};

Show& show() {
  static Show the_show;
  return the_show;
}

void label(benchmark::State& state) {
  state.SetLabel(std::to_string(MOMENTS[static_cast<std::size_t>(state.range(0))]) + " s");
}

// The whole frame: scene_frame with no time passing, so every iteration
// draws the frame of the moment.
void BM_scene_frame(benchmark::State& state) {
  show().hold(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    scene_frame();
    benchmark::ClobberMemory();
  }
  label(state);
}

template <void (*Step)()>
void BM_scene_step(benchmark::State& state) {
  show().hold(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    Step();
    benchmark::ClobberMemory();
  }
  label(state);
}

// The peer: one memcpy of the frame between two blocks of its size.
void BM_memcpy_frame(benchmark::State& state) {
  const std::size_t bytes = static_cast<std::size_t>(WIDTH) * HEIGHT * sizeof(uint32_t);
  const auto from = std::make_unique<uint32_t[]>(bytes / sizeof(uint32_t));
  const auto to = std::make_unique<uint32_t[]>(bytes / sizeof(uint32_t));
  std::memset(from.get(), 0x5A, bytes);
  for (auto _ : state) {
    std::memcpy(to.get(), from.get(), bytes);
    benchmark::DoNotOptimize(to.get());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void moments(benchmark::internal::Benchmark* b) {
  b->DenseRange(0, static_cast<int>(MOMENTS.size()) - 1)->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_memcpy_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_scene_frame)->Apply(moments);
BENCHMARK(BM_scene_step<scene_paint_background>)->Apply(moments);
BENCHMARK(BM_scene_step<scene_draw_picture>)->Apply(moments);
BENCHMARK(BM_scene_step<scene_draw_snowfall>)->Apply(moments);
BENCHMARK(BM_scene_step<scene_draw_scroller>)->Apply(moments);

BENCHMARK_MAIN();
