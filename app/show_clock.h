#pragma once

#include "app/timer.h"

#include <cstdint>

// The show's time, in one record with two sources: the live frame timer,
// which measures every frame, and a virtual clock whose frames last one
// period each however long their drawing took (recording the show, picturing
// one moment of it, timing the scenes). Either way a tick makes
// frame_timer.delta the time since the last tick and adds it to running_time
// in single precision; show_clock_tick is the only place the running time
// moves. The virtual clock has no set-up time: its first tick is one period,
// where the live timer's first delta holds the scene set-up.

inline constexpr int SHOW_DEFAULT_FPS = 60;

// Running time from which the closing film takes over from the scenes.
inline constexpr float VIDEO_START_TIME = 100.0f;
// Running time up to which the finale starts the film again.
inline constexpr float VIDEO_END_TIME = 140.0f;

struct ShowClock {
  float running_time = 0;  // seconds of show time: the sum of every tick's delta
  FrameTimer frame_timer;  // delta: the time of the last tick
  int fps = 0;             // the virtual clock's frames a second; 0: the live timer
  float period = 0;        // the virtual clock's frame period, 1 / fps in single precision
  float waited = 0;        // virtual seconds that passed without frames since the last tick
  int64_t frame = 0;       // ticks made
};

// The live clock, to be started with timer_start(clock.frame_timer).
ShowClock show_clock_live();

// The virtual clock at `fps` frames a second, at the start of the show.
ShowClock show_clock_virtual(int fps);

// One tick: frame_timer.delta becomes the time since the last tick (the live
// timer measures it; the virtual clock gives one period, or what
// show_clock_wait let pass) and is added to running_time.
void show_clock_tick(ShowClock& clock);

// Virtual seconds that pass without frames, a playback of the film: the
// virtual clock's next tick measures them instead of one period (none when
// `seconds` is not above 0). The live timer measures such time by itself.
void show_clock_wait(ShowClock& clock, float seconds);

// From the first tick whose running time reaches VIDEO_START_TIME no scene
// is drawn: the finale takes over.
constexpr bool show_finale_reached(const ShowClock& clock) { return clock.running_time >= VIDEO_START_TIME; }

// Whether the finale plays the film once more, tested on entering it and
// after every playback.
constexpr bool show_finale_plays_on(float running_time) {
  return running_time > VIDEO_START_TIME && running_time < VIDEO_END_TIME;
}

// The finale's rule, for any caller: on entering the finale and whenever a
// playback has ended, call it; true means tick (done here) and play the film
// from its start, false means the show ends. The tick measures the playback
// before it (the first, the moment since the frame's tick), and the test is
// made before it, so the running time tested never holds the playback that
// has just finished: entered above VIDEO_START_TIME, a film plays at least
// twice, whatever its length.
bool show_finale_next(ShowClock& clock);

// The finale on the virtual clock, for a film `film_seconds` long (not above
// 0: one that cannot be played, whose playbacks end at once and whose ticks
// stay one period): the playbacks it makes, the clock moved as their ticks
// move it.
int show_finale_playbacks(ShowClock& clock, float film_seconds);

// A virtual clock at `fps` ticked from the start of the show, without
// drawing, up to the tick that reaches the finale (its `frame`).
ShowClock show_clock_to_finale(int fps);
