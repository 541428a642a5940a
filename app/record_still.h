#pragma once

#include "app/record_request.h"
#include "app/show_clock.h"

#include <string>

// One moment of the show written as a PNG picture (--still), with no window
// and no sound device: the frame a recording with the same fps and scale
// shows then (app/record_frames.h).

struct StillSettings {
  double seconds = 0;  // the moment on the recording's timeline
  std::string path;
  int fps = SHOW_DEFAULT_FPS;
  int scale = RECORD_DEFAULT_SCALE;
};

// Writes the frame shown at settings.seconds and returns the exit status.
int record_still(const StillSettings& settings);
