#pragma once

#include "app/scene.h"
#include "app/show_clock.h"

#include <functional>

// The show: its clock and its scenes. Every way of running it (the live
// window, the recording, the still, the timedemo, the tools, the benchmark
// and the tests) starts it with show_start and moves it on with show_step,
// one frame a call: the caller owns the loop. What differs is the settings
// and what receives each frame the step draws into screen_canvas: the
// window, the encoder, the PNG writer, the timedemo's timer.
struct Show {
  ShowClock clock;
  Scene scene;
};

struct ShowSettings {
  int fps = 0;         // the virtual clock at fps frames a second; 0: the live frame timer
  bool music = false;  // load the tune and start it
  // Shows the cleared screen (the live window's black frame); null: nothing
  // is shown.
  void (*present)() = nullptr;
  // Readies the film, and the window for it, once the music plays and
  // before the clock starts (the live window's video_setup); may be empty.
  std::function<void()> prepare_film;
};

// The start-up, in this order: the screen (canvas_screen_init); the renderer
// (sr_init, which takes a copy of screen_canvas as its target); the screen
// cleared and presented; the renderer's two enables; the tune loaded and
// started; the film prepared; the clock started; scene_setup. Started after
// the film and before the scenes, the live timer's first tick holds the
// scene set-up, and the scenes begin at that running time.
Show show_start(const ShowSettings& settings);

// One pass of the frame loop: the clock ticks; below VIDEO_START_TIME the
// scene frame for the new running time is drawn into screen_canvas and the
// result is true. From there nothing is drawn and the result is false: the
// finale takes over (show_finale_next), with the last scene frame still on
// the screen.
bool show_step(Show& show);

// The same, each drawing step run through draw_step(step, scene), as
// scene_frame runs them (to time them, or to move on without drawing).
template <typename DrawStep>
bool show_step(Show& show, DrawStep&& draw_step) {
  show_clock_tick(show.clock);
  if (show_finale_reached(show.clock)) {
    return false;
  }
  scene_frame(show.scene, show.clock.running_time, show.clock.frame_timer.delta, draw_step);
  return true;
}
