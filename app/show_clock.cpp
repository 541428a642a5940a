/*
 * Advances the show's running time, by the frame timer or by fixed virtual periods, and builds the
 * finale's replay loop and a fast-forward to the finale on that one tick.
 */
#include "app/show_clock.h"

ShowClock show_clock_live() { return ShowClock{}; }

ShowClock show_clock_virtual(int fps) {
  ShowClock clock;
  clock.fps = fps;
  clock.period = static_cast<float>(1.0 / fps);
  return clock;
}

void show_clock_tick(ShowClock& clock) {
  if (clock.fps > 0) {
    // A pending wait replaces one period for a single tick and is then cleared: at 60 fps, a wait
    // of 3.5 makes this delta 3.5 instead of about 0.0167.
    clock.frame_timer.delta = clock.waited > 0 ? clock.waited : clock.period;
    clock.waited = 0;
  } else {
    timer_tick(clock.frame_timer);
  }
  clock.running_time += clock.frame_timer.delta;
  ++clock.frame;
}

void show_clock_wait(ShowClock& clock, float seconds) { clock.waited = seconds; }

bool show_finale_next(ShowClock& clock) {
  if (!show_finale_plays_on(clock.running_time)) {
    return false;
  }
  show_clock_tick(clock);
  return true;
}

int show_finale_playbacks(ShowClock& clock, float film_seconds) {
  int playbacks = 0;
  while (show_finale_next(clock)) {
    ++playbacks;
    show_clock_wait(clock, film_seconds);
  }
  return playbacks;
}

ShowClock show_clock_to_finale(int fps) {
  ShowClock clock = show_clock_virtual(fps);
  do {
    show_clock_tick(clock);
  } while (!show_finale_reached(clock));
  return clock;
}
