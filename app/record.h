#pragma once

#include "app/show_clock.h"
#include "platform/encoder.h"

#include <optional>
#include <string>

// The show recorded to a video file (--record) or one moment of it written as
// a picture (--still), with no window and no sound device: the scenes are
// stepped on the virtual clock (app/show_clock.h), drawn into screen_canvas
// as live, and enlarged by a whole factor; from 100 s the film's pictures,
// decoded frame by frame, take their place.

inline constexpr int RECORD_SAMPLE_RATE = 48000;  // stereo
inline constexpr int RECORD_DEFAULT_SCALE = 2;

// Exit statuses besides 0: a request refused before any work (the command
// line's status), a recording or still that failed on the way. An
// interrupted one ends with 128 + the signal's number, as shells report it.
inline constexpr int RECORD_REFUSED_STATUS = 2;
inline constexpr int RECORD_FAILED_STATUS = 1;

struct RecordSettings {
  std::string path;
  int fps = SHOW_DEFAULT_FPS;
  int scale = RECORD_DEFAULT_SCALE;
  EncoderQuality quality = EncoderQuality::medium;
};

struct StillSettings {
  double seconds = 0;  // the moment on the recording's timeline
  std::string path;
  int fps = SHOW_DEFAULT_FPS;
  int scale = RECORD_DEFAULT_SCALE;
};

// The container and codecs a file name asks for by its extension (.mp4 or
// .webm, in any case); nothing for any other.
std::optional<EncoderFormat> record_format_for(const std::string& path);

// Records the whole show into settings.path (through a temporary file beside
// it, renamed when complete) and returns the exit status. Progress goes to
// standard error.
int record_show(const RecordSettings& settings);

// Writes the frame a recording with the same fps and scale shows at
// settings.seconds as a PNG, and returns the exit status.
int record_still(const StillSettings& settings);

// The frame shown at `seconds` on a timeline of `fps` frames a second.
int64_t record_frame_at(double seconds, int fps);

// One line of progress: the show's seconds done and in all, the frames made
// a second (of `fps` a second of show), and the time left at that rate.
std::string record_progress_line(const std::string& path, double done_seconds, double total_seconds, int fps,
                                 double frames_per_second);
