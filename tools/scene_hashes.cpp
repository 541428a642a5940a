// tuk_scene_hashes [FRAMES_PER_SECOND]: the first 100 seconds of the show
// stepped at a fixed frame rate (default 60) by the demo's own scene code,
// from the data set in data/ (run it from the directory holding data/), with
// no window or sound. Prints a hash of every frame's pixels combined, one for
// each twenty-second stage and one for the whole run: work meant to keep the
// pixels (speed work, a refactoring) must print the same lines before and after.

#include "app/show.h"
#include "canvas/canvas.h"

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
  // The show's start, without window or sound, on the virtual clock.
  ShowSettings start;
  start.fps = fps;
  Show show = show_start(start);

  constexpr uint64_t FNV_OFFSET = 0xCBF29CE484222325u;
  uint64_t whole = FNV_OFFSET;
  uint64_t stage = FNV_OFFSET;
  int frames = 0;
  float stage_end = STAGE_SECONDS;
  while (show_step(show)) {
    const std::span<const uint32_t> frame(screen_canvas.pixels, static_cast<std::size_t>(WIDTH) * HEIGHT);
    stage = fnv1a(stage, frame);
    whole = fnv1a(whole, frame);
    ++frames;
    if (show.clock.running_time >= stage_end) {
      std::printf("up to %5.1f s: %016llx\n", static_cast<double>(stage_end), static_cast<unsigned long long>(stage));
      stage = FNV_OFFSET;
      stage_end += STAGE_SECONDS;
    }
  }
  std::printf("%d frames: %016llx\n", frames, static_cast<unsigned long long>(whole));
  return 0;
}
