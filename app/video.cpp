#include "app/video.h"

#include "app/present.h"
#include "app/timer.h"
#include "canvas/canvas.h"
#include "display/display.h"

#include <cstdlib>

namespace {

// A failed player's waits end at once: without a pause its passes would spin
// a core up to the end bound, and without a pump the window would ignore the
// user meanwhile. Short pauses keep the passes and the end where they were.
constexpr double FAILED_PLAYBACK_PAUSE = 0.01;

void present_video_frame(const uint8_t* bgrx, int width, int height, int stride_bytes) {
  display_present_frame(bgrx, width, height, stride_bytes);
}

}  // namespace

void video_setup(VideoPlayer& player, const VideoSettings& settings) {
  if (!settings.windowed) {
    display_hide_cursor();
    display_make_fullscreen_topmost();
  }
  canvas_screen_clear();
  show_present();
  player.media = media_open(settings.path.c_str(), settings.mute ? MediaAudio::none : MediaAudio::output);
  // The pictures go to the display window, which keeps handling its events
  // while the video plays.
  media_set_video_output(player.media.get(), {present_video_frame, display_pump_events});
}

void video_play_from_start(VideoPlayer& player) {
  media_rewind(player.media.get());
  media_run(player.media.get());
  media_wait_for_completion(player.media.get());
  if (media_failed(player.media.get())) {
    display_pump_events();
    timer_sleep(FAILED_PLAYBACK_PAUSE);
  }
}

int video_replay(ShowClock& clock, VideoPlayer& player, VideoPlayback playback) {
  int playbacks = 0;
  while (show_finale_next(clock)) {
    playback(player);
    ++playbacks;
  }
  return playbacks;
}

void video_finale(ShowClock& clock, VideoPlayer& player, VideoPlayback playback) {
  video_replay(clock, player, playback);
  media_set_video_output(player.media.get(), {});
  std::exit(0);
}
