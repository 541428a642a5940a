// The show on a web page. The page's script (web/page.js) calls these
// functions from JavaScript; everything else is the desktop program's own
// code. The live show is the live clock with the page's canvas as its sink:
// the script calls page_frame once per display refresh, and between the
// film's playbacks page_finale_next, the finale's rule, which never blocks.
// The still view and the timedemo run on the virtual clock, as
// `tuk --still` and `tuk --timedemo --headless` do.

#include "app/data_files.h"
#include "app/music.h"
#include "app/present.h"
#include "app/record_timeline.h"
#include "app/show.h"
#include "app/timedemo.h"
#include "canvas/canvas.h"
#include "display/display.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

Show live;
std::string text;  // the last text handed to the page

// The still and timedemo clock's frames a second: the page's, or 0 for the desktop's default.
int clock_fps(int fps) { return fps > 0 ? fps : SHOW_DEFAULT_FPS; }

void open_canvas() {
  if (display_open("tuk", WIDTH, WINDOW_HEIGHT) == 0) {
    std::fprintf(stderr, "tuk: cannot open the display: %s\n", display_open_error());
  }
}

}  // namespace

extern "C" {

// The files the show reads, one a line, by the names it asks for them; the
// page puts them in data/ of the module's file system. The film is not among
// them: the page plays its web copy in the browser's own video element.
EMSCRIPTEN_KEEPALIVE const char* page_data_files() {
  text.clear();
  for (const char* name : DATA_FILES) {
    if (std::string_view(name) != VIDEO_FILE) {
      text.append(name).push_back('\n');
    }
  }
  return text.c_str();
}

// The frame's size in pixels, which the page's still view shows at its scale.
EMSCRIPTEN_KEEPALIVE int page_frame_width() { return WIDTH; }
EMSCRIPTEN_KEEPALIVE int page_frame_height() { return WINDOW_HEIGHT; }

// The film the page plays in its video element: the data set's copy of the
// desktop's film for browsers, beside it under the same name.
EMSCRIPTEN_KEEPALIVE const char* page_film_file() {
  text = std::filesystem::path(VIDEO_FILE).replace_extension(".webm").string();
  return text.c_str();
}

// The live show's start, as the desktop's: the canvas shows black, the tune
// plays, the clock starts, the scenes are set up. `start_at`, for tests,
// starts the clock's timer that many seconds earlier: the first tick then
// measures them, as if the show had been running that long.
EMSCRIPTEN_KEEPALIVE void page_start(float start_at) {
  open_canvas();
  ShowSettings settings;
  settings.music = true;
  settings.present = show_present;
  live = show_start(settings);
  FrameTimer& timer = live.clock.frame_timer;
  timer.start_count -= std::llround(std::max(start_at, 0.0f) / timer.seconds_per_count);
}

// One pass of the frame loop: 1 when a scene frame was drawn and shown, 0
// when the finale takes over (the last scene frame stays on the canvas).
EMSCRIPTEN_KEEPALIVE int page_frame() {
  if (!show_step(live)) {
    return 0;
  }
  show_present();
  return 1;
}

// On entering the finale and after each playback: 1 when the film plays
// (again) from its start, 0 when the show ends.
EMSCRIPTEN_KEEPALIVE int page_finale_next() { return show_finale_next(live.clock) ? 1 : 0; }

// The show ends (Escape, or the finale's end): the tune stops.
EMSCRIPTEN_KEEPALIVE void page_stop() { music_close(); }

EMSCRIPTEN_KEEPALIVE float page_running_time() { return live.clock.running_time; }

// Whether the frame a recording at `fps` shows `seconds` into the show is
// past the scenes: page_still then needs the film's length.
EMSCRIPTEN_KEEPALIVE int page_still_in_finale(double seconds, int fps) {
  fps = clock_fps(fps);
  return record_frame_at(seconds, fps) >= record_timeline(fps, 0).finale_frame ? 1 : 0;
}

// The frame a recording at `fps` (0: the default) shows `seconds` into the show, on the
// canvas: the scenes after that many frames, or the last of them held.
// Returns -1 then; for a moment of the film (one `film_seconds` long), the
// time into it to show instead.
EMSCRIPTEN_KEEPALIVE double page_still(double seconds, int fps, double film_seconds) {
  fps = clock_fps(fps);
  open_canvas();
  ShowSettings settings;
  settings.fps = fps;
  Show still = show_start(settings);
  const auto film_length = static_cast<uint64_t>(std::llround(std::max(film_seconds, 0.0) * 1e9));
  const RecordTimeline timeline = record_timeline(fps, film_length);
  const int64_t frame = std::min(record_frame_at(seconds, fps), timeline.frame_count - 1);
  const RecordFrame shown = record_timeline_frame(timeline, frame);
  if (shown.picture == RecordPicture::film) {
    return static_cast<double>(shown.film_time) / 1e9;
  }
  const int64_t last = shown.picture == RecordPicture::scene ? frame : timeline.finale_frame - 1;
  while (still.clock.frame < last) {
    show_step(still);
  }
  show_present();
  return -1;
}

// tuk --timedemo --headless on the page: the report.
EMSCRIPTEN_KEEPALIVE const char* page_timedemo(int fps) {
  ShowSettings settings;
  settings.fps = clock_fps(fps);
  Show show = show_start(settings);
  text = timedemo_report(timedemo_measure(show, false));
  return text.c_str();
}
}
