/*
 * Opens the show for output with no window and draws each frame of its timeline into a caller's
 * canvas. record_open_show turns off message boxes, starts the show at the given fps, opens the
 * film at the output size and builds the timeline from the film's length. record_draw_frame then
 * gives each frame either a decoded film picture or the scenes stepped forward and enlarged, and
 * adds the time spent to the caller's totals. The RecordedShow keeps the show's clock and the film
 * reader's pass between calls.
 */
#include "app/record_frames.h"

#include "app/data_files.h"
#include "app/data_places.h"
#include "app/elapsed.h"
#include "assets/asset.h"
#include "canvas/rescale.h"
#include "platform/message_box.h"

#include <algorithm>
#include <optional>
#include <string>

namespace {

void no_message_box(const char*, const char*) {}

// Steps one tick at a time until the clock reaches the frame. A frame at or behind the clock steps
// nothing, so a held frame repeats the last scene.
void step_scenes_to(Show& show, int64_t frame) {
  while (show.clock.frame < frame) {
    show_step(show);
  }
}

}  // namespace

RecordedShow record_open_show(int fps, int scale) {
  platform_set_message_box_hook(no_message_box);
  data_report_missing(asset_source);
  RecordedShow recorded;
  ShowSettings start;
  start.fps = fps;
  recorded.show = show_start(start);
  recorded.scale = scale;
  const std::optional<std::string> film_path = asset_find(asset_source, VIDEO_FILE);
  std::string film_error;
  recorded.film = film_frames_open(film_path.value_or(VIDEO_FILE).c_str(), WIDTH * scale, HEIGHT * scale, &film_error);
  if (!recorded.film && film_path) {
    data_report_unusable(VIDEO_FILE, "not a film that can be played: " + film_error);
  }
  // A film that did not open gives length 0, which the timeline treats as unplayable.
  recorded.timeline = record_timeline(fps, recorded.film ? film_frames_length(recorded.film.get()) : 0);
  return recorded;
}

void record_draw_frame(RecordedShow& recorded, int64_t frame, Canvas& target, RecordDrawTimes& times) {
  const RecordFrame shown = record_timeline_frame(recorded.timeline, frame);
  if (shown.picture == RecordPicture::film) {
    ElapsedClock::time_point start = ElapsedClock::now();
    // A new pass rewinds the reader; within a pass, pictures are read forward.
    if (shown.pass != recorded.film_pass) {
      film_frames_rewind(recorded.film.get());
      recorded.film_pass = shown.pass;
    }
    // Decoded at the output size already.
    const std::span<const uint32_t> picture = film_frames_picture_at(recorded.film.get(), shown.film_time);
    std::copy(picture.begin(), picture.end(), target.pixels);
    times.film += elapsed_seconds(start);
    // An empty picture falls through to the scene path, so the frame still gets the held scene.
    if (!picture.empty()) {
      return;
    }
  }
  // The last scene frame stays on the screen while the finale shows nothing.
  ElapsedClock::time_point start = ElapsedClock::now();
  // Held and empty film frames stop the scenes at finale_frame - 1, the last scene frame.
  step_scenes_to(recorded.show, shown.picture == RecordPicture::scene ? frame : recorded.timeline.finale_frame - 1);
  times.scenes += elapsed_seconds(start);
  start = ElapsedClock::now();
  canvas_enlarge(screen_canvas, target, recorded.scale);
  times.scaling += elapsed_seconds(start);
}
