// tuk_scene_hashes [FRAMES_PER_SECOND]: the first 100 seconds of the show
// stepped at a fixed frame rate (default 60) by the demo's own scene code,
// from the data set in data/ (run it from the directory holding data/), with
// no window or sound. Prints a hash of every frame's pixels combined, one for
// each twenty-second stage and one for the whole run: work meant to keep the
// pixels (speed work, a refactoring) must print the same lines before and after.

#include "app/demo.h"
#include "app/scene.h"
#include "app/timer.h"
#include "canvas/canvas.h"
#include "render/render.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

namespace {

constexpr float STAGE_SECONDS = 20.0f;

// 64-bit FNV-1a over the bytes of the pixels, continuing from `hash`.
uint64_t fnv1a(uint64_t hash, std::span<const uint32_t> pixels) {
  for (uint32_t pixel : pixels) {
    for (int shift = 0; shift < 32; shift += 8) {
      hash = (hash ^ ((pixel >> shift) & 0xFFu)) * 0x100000001B3u;
    }
  }
  return hash;
}

}  // namespace

int main(int argc, char** argv) {
  const int fps = argc > 1 ? std::atoi(argv[1]) : 60;
  if (argc > 2 || fps <= 0) {
    std::fprintf(stderr, "usage: %s [FRAMES_PER_SECOND]   (run from the directory holding data/)\n", argv[0]);
    return 2;
  }
  // The start-up of the demo's main function, without window or sound.
  canvas_screen_init();
  sr_init();
  sr_enable(SR_TEXTURE);
  sr_enable(SR_RESERVED_1002);
  scene_setup();

  constexpr uint64_t FNV_OFFSET = 0xCBF29CE484222325u;
  uint64_t whole = FNV_OFFSET;
  uint64_t stage = FNV_OFFSET;
  int frames = 0;
  float stage_end = STAGE_SECONDS;
  frame_timer.delta = 1.0f / static_cast<float>(fps);
  while (running_time + frame_timer.delta < VIDEO_START_TIME) {
    running_time += frame_timer.delta;
    scene_frame();
    const std::span<const uint32_t> frame(screen_canvas.pixels, static_cast<std::size_t>(WIDTH) * HEIGHT);
    stage = fnv1a(stage, frame);
    whole = fnv1a(whole, frame);
    ++frames;
    if (running_time >= stage_end) {
      std::printf("up to %5.1f s: %016llx\n", static_cast<double>(stage_end), static_cast<unsigned long long>(stage));
      stage = FNV_OFFSET;
      stage_end += STAGE_SECONDS;
    }
  }
  std::printf("%d frames: %016llx\n", frames, static_cast<unsigned long long>(whole));
  return 0;
}
