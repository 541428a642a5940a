#include "app/demo.h"
#include "app/timer.h"
#include "canvas/canvas.h"
#include "display/display.h"
#include "platform/crash_handler.h"

#include <cstdio>
#include <cstdlib>

namespace {

int run_demo() {
  if (display_open("tuk", WIDTH, WINDOW_HEIGHT) == 0) {
    std::fprintf(stderr, "tuk: cannot open the display: %s\n", display_open_error());
    return 1;
  }
  canvas_screen_init();
  canvas_screen_clear();
  canvas_present();
  timer_start(frame_timer);

  for (;;) {
    timer_tick(frame_timer);
    running_time += frame_timer.delta;
    // Until the closing video exists, the demo ends where it would begin.
    if (running_time >= VIDEO_START_TIME) {
      std::exit(0);
    }
    canvas_present();
  }
}

}  // namespace

int main() { return platform_run_with_crash_handler(run_demo); }
