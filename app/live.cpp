/*
 * Plays the show live: it opens the window, reports missing data and starts the show. It then
 * loops live_frame forever, which steps and presents each frame or, once show_step returns false,
 * hands the clock and the video to the finale.
 */
#include "app/live.h"

#include "app/data_places.h"
#include "app/present.h"
#include "assets/asset.h"
#include "canvas/canvas.h"

#include <cstdio>

int live_run(const LiveSettings& settings) {
  if (display_open("tuk", WIDTH, WINDOW_HEIGHT, settings.display) == 0) {
    std::fprintf(stderr, "tuk: cannot open the display: %s\n", display_open_error());
    return 1;
  }
  data_report_missing(asset_source);

  // Lives until the process ends inside the finale or the window's event pump.
  VideoPlayer video;
  ShowSettings start;
  start.music = !settings.mute;
  start.present = show_present;
  // Called by the show when the film is due; it sets up the loop's VideoPlayer by reference.
  start.prepare_film = [&] {
    VideoSettings film;
    // When the lookup finds no film, its plain data path is passed on as it is.
    film.path = asset_find(asset_source, VIDEO_FILE).value_or(VIDEO_FILE);
    film.windowed = settings.windowed;
    film.mute = settings.mute;
    video_setup(video, film);
  };
  Show show = show_start(start);
  for (;;) {
    live_frame(show, video, [](ShowClock& clock, VideoPlayer& player) { video_finale(clock, player); });
  }
}

void live_frame(Show& show, VideoPlayer& video, LiveFinale finale) {
  if (!show_step(show)) {
    finale(show.clock, video);
    return;
  }
  show_present();
}
