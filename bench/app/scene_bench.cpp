// The scene's frame as the demo draws it, from the real data set, next to a
// memcpy of the frame (512 x 384 pixels) in the same run: the whole frame and
// each of its drawing steps, at a moment in the first, third and last stage.
// Every iteration draws the same frame: the show is stepped to the moment once
// and then held there.

#include "app/show.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// The moments measured, in seconds of running time.
constexpr std::array<int, 3> MOMENTS = {14, 50, 93};

// The show's start without window or sound, then the show stepped at 60
// frames a second without drawing through every moment, each one kept.
class Moments {
 public:
  Moments() {
    if (chdir(TUK_SCENE_BENCH_DIR) != 0) {
      std::perror(TUK_SCENE_BENCH_DIR);
      std::exit(1);
    }
    ShowSettings start;
    start.fps = 60;
    Show show = show_start(start);
    for (std::size_t m = 0; m < MOMENTS.size(); ++m) {
      while (show.clock.running_time < static_cast<float>(MOMENTS[m])) {
        show_step(show, [](const SceneStep&, const Scene&) {});
      }
      kept_[m] = show;
    }
  }

  // The show at the moment, its frame drawn once.
  Show& hold(std::size_t moment) {
    held_ = kept_[moment];
    draw_frame();
    return held_;
  }

  // The held moment's frame, with no time passing.
  void draw_frame() { scene_frame(held_.scene, held_.clock.running_time, 0.0f); }

 private:
  std::array<Show, MOMENTS.size()> kept_;
  Show held_;
};

Moments& moments_of_the_show() {
  static Moments moments;
  return moments;
}

void label(benchmark::State& state) {
  state.SetLabel(std::to_string(MOMENTS[static_cast<std::size_t>(state.range(0))]) + " s");
}

// The whole frame: scene_frame with no time passing, so every iteration
// draws the frame of the moment.
void BM_scene_frame(benchmark::State& state) {
  Moments& moments = moments_of_the_show();
  moments.hold(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    moments.draw_frame();
    benchmark::ClobberMemory();
  }
  label(state);
}

template <void (*Step)(const Scene&)>
void BM_scene_step(benchmark::State& state) {
  const Show& held = moments_of_the_show().hold(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    Step(held.scene);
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
