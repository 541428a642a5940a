#include "app/demo.h"
#include "app/music.h"
#include "app/present.h"
#include "app/scene.h"
#include "app/timer.h"
#include "app/video.h"
#include "assets/asset.h"
#include "canvas/canvas.h"
#include "display/display.h"
#include "platform/crash_handler.h"
#include "render/render.h"

#include <cstdio>

namespace {

constexpr const char* MUSIC_FILE = "data/kelvra.mod";

int run_demo() {
  if (display_open("tuk", WIDTH, WINDOW_HEIGHT) == 0) {
    std::fprintf(stderr, "tuk: cannot open the display: %s\n", display_open_error());
    return 1;
  }
  canvas_screen_init();
  sr_init();  // takes a copy of screen_canvas as its target
  canvas_screen_clear();
  canvas_present();
  sr_enable(SR_TEXTURE);
  sr_enable(SR_RESERVED_1002);

  music_start(asset_load(asset_source, MUSIC_FILE));
  music_resume();

  // Lives until the process ends inside the finale or the window's event pump.
  VideoPlayer video;
  video_setup(video);

  // Started before the scene set-up: the first frame's delta includes the
  // loading, and the scenes begin at that running time.
  timer_start(frame_timer);
  scene_setup();

  for (;;) {
    demo_frame(video);
  }
}

}  // namespace

int main() { return platform_run_with_crash_handler(run_demo); }
