#pragma once

#include "app/record_request.h"
#include "app/show_clock.h"
#include "platform/encoder.h"

#include <string>

// The show recorded to a video file (--record), with no window and no sound
// device: every frame of the timeline (app/record_frames.h) with its sound
// (app/record_sound.h) goes to the encoder.

struct RecordSettings {
  std::string path;
  int fps = SHOW_DEFAULT_FPS;
  int scale = RECORD_DEFAULT_SCALE;
  EncoderQuality quality = EncoderQuality::medium;
};

// Records the whole show into settings.path (through a temporary file beside
// it, renamed when complete) and returns the exit status. Progress goes to
// standard error, and at the end where the time went.
int record_show(const RecordSettings& settings);
