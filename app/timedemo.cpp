/*
 * Runs the scenes on the show's clock as fast as the machine allows and times each drawing step,
 * plus each frame's conversion and presentation. The results become a text report. timedemo_run
 * opens the display when it can, starts the show and passes it to timedemo_measure, whose loop
 * owns the frames. timedemo_report then reduces each step_seconds vector to a median and a 99th
 * percentile through timedemo_percentile.
 */
#include "app/timedemo.h"

#include "app/elapsed.h"
#include "canvas/canvas.h"
#include "display/convert.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

// The report's labels assume the scene steps fill slots 0 to 3, conversion slot 4 and presentation
// slot 5; the build stops if SCENE_STEPS changes length.
static_assert(SCENE_STEPS.size() == 4 && TIMEDEMO_PRESENTATION == 5, "the scene's steps come first in the report");

}  // namespace

TimedemoTimes timedemo_measure(Show& show, bool windowed) {
  TimedemoTimes times;
  times.fps = show.clock.fps;
  times.windowed = windowed;
  const auto timed_step = [&times](const SceneStep& step, const Scene& scene) {
    const ElapsedClock::time_point start = ElapsedClock::now();
    step.draw(scene);
    // The step's offset from SCENE_STEPS.data() picks its slot, so this is only right when step
    // refers to an element of that array itself, not to a copy.
    times.step_seconds[static_cast<std::size_t>(&step - SCENE_STEPS.data())].push_back(elapsed_seconds(start));
  };
  const ConvertRowFn to_xrgb = convert_select(32, 0x00FF0000u, 0x0000FF00u, 0x000000FFu);
  // The headless conversion target holds WIDTH x WINDOW_HEIGHT pixels of 4 bytes and is allocated
  // once for the whole run.
  std::vector<uint8_t> converted(static_cast<std::size_t>(WIDTH) * WINDOW_HEIGHT * 4);
  std::vector<double>& conversion = times.step_seconds[SCENE_STEPS.size()];
  std::vector<double>& presentation = times.step_seconds[TIMEDEMO_PRESENTATION];

  const ElapsedClock::time_point run_start = ElapsedClock::now();
  // Stops at the first tick that reaches VIDEO_START_TIME; each true return is one drawn frame.
  while (show_step(show, timed_step)) {
    ++times.frames;
    ElapsedClock::time_point start = ElapsedClock::now();
    if (windowed) {
      display_convert(window_canvas.pixels);
      conversion.push_back(elapsed_seconds(start));
      start = ElapsedClock::now();
      display_show_converted();
      presentation.push_back(elapsed_seconds(start));
    } else {
      // Headless frames are only converted, so presentation gets no samples and its report row
      // shows dashes.
      convert_frame(to_xrgb, 4, reinterpret_cast<const uint8_t*>(window_canvas.pixels), WIDTH * 4, converted.data(),
                    WIDTH * 4, WIDTH, WINDOW_HEIGHT);
      conversion.push_back(elapsed_seconds(start));
    }
  }
  // Wall time covers the whole loop, including clock ticks and work outside the timed steps, so it
  // can exceed the sum of the step samples.
  times.wall_seconds = elapsed_seconds(run_start);
  return times;
}

double timedemo_percentile(std::vector<double> values, double percent) {
  if (values.empty()) {
    return 0;
  }
  // Nearest rank: 50% of 7 values gives ceil(3.5) = 4, so index 3; 99% of 7 gives ceil(6.93) = 7,
  // so index 6. The clamp maps a percent of 0 or below to the smallest value and one above 100 to
  // the largest.
  const double rank = std::ceil(percent / 100.0 * static_cast<double>(values.size()));
  const auto index = static_cast<std::size_t>(std::clamp(rank, 1.0, static_cast<double>(values.size()))) - 1;
  // Partially orders the by-value copy, which is enough to put the index-th smallest value at
  // index without a full sort.
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index), values.end());
  return values[index];
}

std::string timedemo_report(const TimedemoTimes& times) {
  char line[160];
  std::ostringstream out;
  std::snprintf(line, sizeof line, "tuk timedemo: the scenes at %d frames a second of show time, %s%s\n", times.fps,
                times.windowed ? "presented through the window" : "headless, nothing presented",
                times.windowed && times.vsync ? ", each present held to the display's refresh by --vsync" : "");
  out << line;
  std::snprintf(line, sizeof line, "frames drawn: %lld\n", static_cast<long long>(times.frames));
  out << line;
  std::snprintf(line, sizeof line, "wall time: %.3f s\n", times.wall_seconds);
  out << line;
  // Zero wall time reports 0 instead of dividing by zero.
  const double average = times.wall_seconds > 0 ? static_cast<double>(times.frames) / times.wall_seconds : 0;
  std::snprintf(line, sizeof line, "average: %.1f frames a second\n", average);
  out << line;
  std::snprintf(line, sizeof line, "%-14s %12s %12s\n", "step", "median us", "99th % us");
  out << line;
  for (std::size_t s = 0; s < TIMEDEMO_STEP_COUNT; ++s) {
    const std::vector<double>& seconds = times.step_seconds[s];
    if (seconds.empty()) {
      std::snprintf(line, sizeof line, "%-14s %12s %12s\n", TIMEDEMO_STEPS[s], "-", "-");
    } else {
      // Seconds are scaled to microseconds; each percentile call works on its own copy of the
      // samples.
      std::snprintf(line, sizeof line, "%-14s %12.1f %12.1f\n", TIMEDEMO_STEPS[s],
                    timedemo_percentile(seconds, 50) * 1e6, timedemo_percentile(seconds, 99) * 1e6);
    }
    out << line;
  }
  return out.str();
}

int timedemo_run(const TimedemoSettings& settings) {
  bool windowed = false;
  if (!settings.headless) {
    // A failed open falls back to headless instead of ending the run.
    windowed = display_open("tuk", WIDTH, WINDOW_HEIGHT, settings.display) != 0;
    if (!windowed) {
      std::fprintf(stderr, "tuk: no display (%s): the timedemo runs headless\n", display_open_error());
    }
  }
  ShowSettings start;
  start.fps = settings.fps;
  Show show = show_start(start);
  TimedemoTimes times = timedemo_measure(show, windowed);
  // Set after measuring; it only changes the report's heading, and only when windowed.
  times.vsync = settings.display.vsync;
  const bool reported = std::fputs(timedemo_report(times).c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
  // Saved at once so that display_close cannot overwrite errno before the message is printed.
  const int report_error = errno;
  if (windowed) {
    display_close();
  }
  if (!reported) {
    std::fprintf(stderr, "tuk: the timedemo's report could not be written: %s\n", std::strerror(report_error));
    return 1;
  }
  return 0;
}
