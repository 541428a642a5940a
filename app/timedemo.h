#pragma once

#include "app/show.h"
#include "display/display.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// tuk --timedemo: the 100 seconds of scenes on the virtual clock
// (app/show.h), drawn as fast as the machine goes, every step of every frame
// timed; through the window when there is one, presenting every frame. No
// sound, no film. The report is the figure people compare between machines.

// The timed steps of a frame, in the report's order: the scene's drawing
// steps (SCENE_STEPS), then the conversion of the frame to the display's
// pixel format and its presentation.
inline constexpr std::size_t TIMEDEMO_STEP_COUNT = 6;
inline constexpr std::array<const char*, TIMEDEMO_STEP_COUNT> TIMEDEMO_STEPS = {
    "background", "picture", "snowfall", "scroller", "conversion", "presentation"};
inline constexpr std::size_t TIMEDEMO_PRESENTATION = 5;

struct TimedemoTimes {
  int fps = SHOW_DEFAULT_FPS;
  bool windowed = false;  // presented through the window; otherwise nothing is presented
  bool vsync = false;     // each present waited for the display's refresh (--vsync)
  int64_t frames = 0;     // frames drawn
  double wall_seconds = 0;
  // Seconds each step took, one entry a frame (presentation: none headless).
  std::array<std::vector<double>, TIMEDEMO_STEP_COUNT> step_seconds;
};

// Steps a show started on the virtual clock (show_start) to the finale,
// timing every drawing step. With `windowed` each frame is converted into the
// open display's texture and presented; without, it is converted to 32-bit
// XRGB in memory, the format most displays take, and not presented.
TimedemoTimes timedemo_measure(Show& show, bool windowed);

// The value at `percent` (above 0, up to 100) of the sorted values, by
// nearest rank: the smallest value that at least that share of them do not
// exceed. 0 for no values.
double timedemo_percentile(std::vector<double> values, double percent);

// The report: frames drawn, wall time, average frames a second, then per
// step the median and 99th-percentile time per frame in microseconds.
std::string timedemo_report(const TimedemoTimes& times);

struct TimedemoSettings {
  int fps = SHOW_DEFAULT_FPS;
  bool headless = false;  // no window even where a display could be opened
  DisplaySettings display;
};

// tuk --timedemo: opens the window (unless headless; without a display it
// runs headless, and says so), sets the scenes up, measures, prints the
// report on standard output and returns the exit status: 0, or 1 when the
// report could not be written (a full disk, a closed output), which it then
// says. Missing data files are the caller's to report (main does, before).
int timedemo_run(const TimedemoSettings& settings);
