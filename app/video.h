#pragma once

#include "app/data_files.h"
#include "app/show_clock.h"
#include "platform/media.h"

#include <string>

// The closing video of the live show: prepared at start-up, played
// full-screen (or in the window, when windowed) from VIDEO_START_TIME, again
// and again as the finale's rule (show_finale_next) says; then the process
// ends.

struct VideoPlayer {
  MediaPlayerHandle media;
};

struct VideoSettings {
  std::string path = VIDEO_FILE;  // where the data lookup found the film
  bool windowed = false;          // the window stays as it is, the cursor too
  bool mute = false;              // the sound track goes nowhere
};

// Makes the display window topmost and full-screen with the cursor hidden
// (unless windowed), shows a black frame and prerolls the video, which does
// not play yet.
void video_setup(VideoPlayer& player, const VideoSettings& settings = {});

// One playback from the start of the video to its end. A player that has
// failed ends it at once: the window's events are handled instead and the
// pass waits a short while on the frame timer's clock.
using VideoPlayback = void (*)(VideoPlayer& player);
void video_play_from_start(VideoPlayer& player);

// The finale's playbacks on the live clock: one playback each time the rule
// says play. Returns the number of playbacks.
int video_replay(ShowClock& clock, VideoPlayer& player, VideoPlayback playback);

// Plays the finale with the given playback, detaches the video from the
// window and ends the process with status 0.
[[noreturn]] void video_finale(ShowClock& clock, VideoPlayer& player, VideoPlayback playback = video_play_from_start);
