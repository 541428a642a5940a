#pragma once

#include "app/show.h"
#include "app/video.h"
#include "display/display.h"

// The show as it plays live: the window, the music, the scenes on the frame
// timer presented frame by frame, then the film.

struct LiveSettings {
  DisplaySettings display;
  bool windowed = false;  // the window stays a window, also for the film
  bool mute = false;      // no music, no sound from the film
};

// Opens the window, starts the show and runs its frame loop until the
// process ends, in the finale or through the window (Escape, closing it).
// Returns 1 at once when no display can be opened.
int live_run(const LiveSettings& settings);

// One pass of the frame loop: the show's step, then the frame presented;
// from the finale's pass, `finale` instead, which ends the process (a test's
// may return, having presented nothing).
using LiveFinale = void (*)(ShowClock& clock, VideoPlayer& video);
void live_frame(Show& show, VideoPlayer& video, LiveFinale finale);
