#include "app/show_clock.h"

#include "app/demo.h"
#include "app/scene.h"
#include "app/timer.h"

namespace {

constexpr uint64_t NANOSECONDS = 1'000'000'000;

struct FinaleEntry {
  int64_t frame = 0;
  float running_time = 0;  // after that pass's addition
};

FinaleEntry finale_entry(float period) {
  FinaleEntry entry;
  do {
    entry.running_time += period;
    ++entry.frame;
  } while (entry.running_time < VIDEO_START_TIME);
  return entry;
}

}  // namespace

ShowClock show_clock_start(int fps) {
  running_time = 0;
  frame_timer.delta = 0;
  ShowClock clock;
  clock.fps = fps;
  clock.period = static_cast<float>(1.0 / fps);
  return clock;
}

bool show_clock_step(ShowClock& clock) { return show_clock_step(clock, scene_frame); }

bool show_clock_step(ShowClock& clock, void (*draw_frame)()) {
  frame_timer.delta = clock.period;
  running_time += frame_timer.delta;
  ++clock.frame;
  if (running_time >= VIDEO_START_TIME) {
    return false;
  }
  draw_frame();
  return true;
}

int64_t show_finale_frame(float period) { return finale_entry(period).frame; }

int show_finale_passes(float& running, float period, float film_seconds) {
  int passes = 0;
  while (running > VIDEO_START_TIME && running < VIDEO_END_TIME) {
    running += passes == 0 || film_seconds <= 0 ? period : film_seconds;
    ++passes;
  }
  return passes;
}

uint64_t show_frame_time(int fps, int64_t frame) {
  return static_cast<uint64_t>(frame) * NANOSECONDS / static_cast<uint64_t>(fps);
}

ShowTimeline show_timeline(int fps, uint64_t film_length) {
  ShowTimeline timeline;
  timeline.fps = fps;
  const float period = static_cast<float>(1.0 / fps);
  FinaleEntry entry = finale_entry(period);
  timeline.finale_frame = entry.frame;
  timeline.passes = show_finale_passes(entry.running_time, period,
                                       static_cast<float>(static_cast<double>(film_length) / NANOSECONDS));
  timeline.first_pass_start = show_frame_time(fps, entry.frame + 1);
  timeline.pass_length = film_length;
  // The program exits on the finale's pass when nothing plays, else when the
  // last playback ends (at once, for a film that cannot be played).
  timeline.end = timeline.passes == 0 ? show_frame_time(fps, entry.frame)
                                      : show_pass_start(timeline, timeline.passes) + film_length;
  timeline.frame_count =
      static_cast<int64_t>((timeline.end * static_cast<uint64_t>(fps) + NANOSECONDS - 1) / NANOSECONDS);
  return timeline;
}

uint64_t show_pass_start(const ShowTimeline& timeline, int pass) {
  if (timeline.pass_length == 0) {
    return show_frame_time(timeline.fps, timeline.finale_frame + pass);
  }
  return timeline.first_pass_start + static_cast<uint64_t>(pass - 1) * timeline.pass_length;
}

ShowFrame show_timeline_frame(const ShowTimeline& timeline, int64_t frame) {
  ShowFrame shown;
  if (frame < timeline.finale_frame) {
    return shown;
  }
  const uint64_t time = show_frame_time(timeline.fps, frame);
  if (timeline.pass_length == 0 || timeline.passes == 0 || time < timeline.first_pass_start) {
    shown.picture = ShowPicture::held;
    return shown;
  }
  const auto pass = static_cast<int>((time - timeline.first_pass_start) / timeline.pass_length) + 1;
  shown.picture = ShowPicture::film;
  shown.pass = pass < timeline.passes ? pass : timeline.passes;
  shown.film_time = time - show_pass_start(timeline, shown.pass);
  return shown;
}

int64_t show_sample_position(int fps, int rate, int64_t frame) {
  return (2 * frame * rate + fps) / (2 * static_cast<int64_t>(fps));
}
