#pragma once

#include <cstdint>

// The show on a virtual clock, for recording it (--record), picturing one
// moment of it (--still) and timing the scenes: every pass of the frame loop
// advances the clock by exactly one frame period, however long the drawing
// took. running_time and frame_timer.delta move as the live loop moves them,
// in single precision, so every frame is what a viewer sees at that running
// time. There is no set-up time on this clock: the first pass advances it by
// one period, where the live loop's first delta holds the scene set-up.
//
// Use: set up the show as live (screen, renderer, scene_setup), take
// show_clock_start(fps), then call show_clock_step once a frame until it
// returns false; from there the finale plays (show_finale_passes gives its
// playbacks, show_timeline places them on a recording's timeline).

inline constexpr int SHOW_DEFAULT_FPS = 60;

struct ShowClock {
  int fps = SHOW_DEFAULT_FPS;
  float period = 0;   // one frame period, single precision
  int64_t frame = 0;  // passes made; frame n shows the show at n periods
};

// A clock at the start of the show: running_time 0, no pass made.
ShowClock show_clock_start(int fps);

// One pass of the frame loop: frame_timer.delta becomes one period and is
// added to running_time. Below VIDEO_START_TIME, scene_frame draws the frame
// into screen_canvas and the result is true. From there nothing is drawn and
// the result is false: this is the pass on which the live loop enters the
// finale (screen_canvas still holds the last scene frame).
bool show_clock_step(ShowClock& clock);

// The same with `draw_frame` in place of scene_frame, for timing its steps.
bool show_clock_step(ShowClock& clock, void (*draw_frame)());

// The number of the pass that enters the finale (the first whose running
// time reaches VIDEO_START_TIME), found by the same additions without drawing.
int64_t show_finale_frame(float period);

// The finale's playbacks as the live loop makes them when entered with
// running time `running`: while it is above VIDEO_START_TIME and below
// VIDEO_END_TIME, one tick, then one playback. The first pass's tick is one
// frame period (the moment since the loop's last tick), every later one the
// playback before it, `film_seconds`. A film that cannot be played
// (film_seconds 0) ends each playback at once; its ticks stay one frame
// period, as the live loop's clock advances by the moment each spin takes.
// Advances `running` as the ticks do and returns the number of playbacks.
int show_finale_passes(float& running, float period, float film_seconds);

// A recording of the show: frame n is shown from n / fps seconds on (times
// in nanoseconds). Frame 0 is the black screen the show opens with; frames
// 1 to finale_frame - 1 are the scenes after that many passes; from
// finale_frame the last scene frame stays until the first playback starts
// one frame period later; the playbacks follow one another; the recording
// ends where the program exits, after the last playback.
struct ShowTimeline {
  int fps = SHOW_DEFAULT_FPS;
  int64_t finale_frame = 0;
  int passes = 0;
  uint64_t first_pass_start = 0;
  uint64_t pass_length = 0;  // 0 when the film cannot be played: nothing but the last scene frame then
  uint64_t end = 0;
  int64_t frame_count = 0;  // frames shown before `end`
};

// The timeline for a film `film_length` nanoseconds long (0: unplayable).
ShowTimeline show_timeline(int fps, uint64_t film_length);

// When frame n starts, in nanoseconds (rounded down).
uint64_t show_frame_time(int fps, int64_t frame);

// When playback `pass` (from 1) starts, in nanoseconds.
uint64_t show_pass_start(const ShowTimeline& timeline, int pass);

enum class ShowPicture {
  scene,  // the scenes after `frame` passes
  held,   // the last scene frame, still on the screen
  film,   // the film's picture at film_time of playback `pass`
};

struct ShowFrame {
  ShowPicture picture = ShowPicture::scene;
  int pass = 0;
  uint64_t film_time = 0;
};

// What frame n of the timeline shows (n below frame_count).
ShowFrame show_timeline_frame(const ShowTimeline& timeline, int64_t frame);

// The first sample of frame n at `rate` Hz: frame x rate / fps rounded, so
// the sound of every frame starts within half a sample of the picture.
int64_t show_sample_position(int fps, int rate, int64_t frame);
