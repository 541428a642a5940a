#pragma once

#include "app/show_clock.h"

#include <cstdint>

// Where every frame of a recording falls: frame n is shown from n / fps
// seconds on (times in nanoseconds). Frame 0 is the black screen the show
// opens with; frames 1 to finale_frame - 1 are the scenes after that many
// ticks of the virtual clock; from finale_frame the last scene frame stays
// until the first playback starts one frame period later; the playbacks the
// finale's rule makes on that clock follow one another; the recording ends
// where the program exits, after the last playback.
struct RecordTimeline {
  int fps = SHOW_DEFAULT_FPS;
  int64_t finale_frame = 0;
  int passes = 0;
  uint64_t first_pass_start = 0;
  uint64_t pass_length = 0;  // 0 when the film cannot be played: nothing but the last scene frame then
  uint64_t end = 0;
  int64_t frame_count = 0;  // frames shown before `end`
};

// The timeline for a film `film_length` nanoseconds long (0: unplayable).
RecordTimeline record_timeline(int fps, uint64_t film_length);

// The frame shown at `seconds` on a timeline of `fps` frames a second.
int64_t record_frame_at(double seconds, int fps);

// When frame n starts, in nanoseconds (rounded down).
uint64_t record_frame_time(int fps, int64_t frame);

// When playback `pass` (from 1) starts, in nanoseconds.
uint64_t record_pass_start(const RecordTimeline& timeline, int pass);

enum class RecordPicture {
  scene,  // the scenes after `frame` ticks
  held,   // the last scene frame, still on the screen
  film,   // the film's picture at film_time of playback `pass`
};

struct RecordFrame {
  RecordPicture picture = RecordPicture::scene;
  int pass = 0;
  uint64_t film_time = 0;
};

// What frame n of the timeline shows (n below frame_count).
RecordFrame record_timeline_frame(const RecordTimeline& timeline, int64_t frame);

// The first sample of frame n at `rate` Hz: frame x rate / fps rounded, so
// the sound of every frame starts within half a sample of the picture.
int64_t record_sample_position(int fps, int rate, int64_t frame);
