#pragma once

#include "app/record_timeline.h"
#include "app/show.h"
#include "canvas/canvas.h"
#include "platform/film_frames.h"

#include <cstdint>

// The frames of a recording or a still, made with no window and no sound
// device: the scenes stepped on the virtual clock (show_step), drawn into
// screen_canvas as live and enlarged by a whole factor; from the finale the
// film's pictures, decoded frame by frame at the output size, take their
// place.

struct RecordedShow {
  Show show;
  RecordTimeline timeline;
  int scale = 1;
  FilmFramesHandle film;
  int film_pass = 1;  // the playback the film's reader is in
};

// Seconds spent on each kind of picture work, for the recording's report.
struct RecordDrawTimes {
  double scenes = 0;
  double film = 0;
  double scaling = 0;
};

// Starts the show on a virtual clock of `fps` frames a second, without
// window or music, opens the film at `scale` times the frame's size and lays
// out the timeline. Message boxes are left out: their text goes to standard
// error, and there is no screen to show them on.
RecordedShow record_open_show(int fps, int scale);

// Draws frame n of the timeline into `target` (the output size). Frames come
// in increasing order: the scenes only ever step forward.
void record_draw_frame(RecordedShow& recorded, int64_t frame, Canvas& target, RecordDrawTimes& times);
