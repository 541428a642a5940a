#include "app/record_timeline.h"

#include <cmath>

namespace {

constexpr uint64_t NANOSECONDS = 1'000'000'000;

}  // namespace

int64_t record_frame_at(double seconds, int fps) {
  // A moment given in decimals (0.1 at 30 frames a second) lands on its frame
  // although the product is a hair below a whole number in binary.
  return static_cast<int64_t>(std::floor(seconds * fps + 1e-9));
}

uint64_t record_frame_time(int fps, int64_t frame) {
  return static_cast<uint64_t>(frame) * NANOSECONDS / static_cast<uint64_t>(fps);
}

RecordTimeline record_timeline(int fps, uint64_t film_length) {
  RecordTimeline timeline;
  timeline.fps = fps;
  ShowClock clock = show_clock_to_finale(fps);
  timeline.finale_frame = clock.frame;
  timeline.passes = show_finale_playbacks(clock, static_cast<float>(static_cast<double>(film_length) / NANOSECONDS));
  timeline.first_pass_start = record_frame_time(fps, timeline.finale_frame + 1);
  timeline.pass_length = film_length;
  // The program exits on the finale's pass when nothing plays, else when the
  // last playback ends (at once, for a film that cannot be played).
  timeline.end = timeline.passes == 0 ? record_frame_time(fps, timeline.finale_frame)
                                      : record_pass_start(timeline, timeline.passes) + film_length;
  timeline.frame_count =
      static_cast<int64_t>((timeline.end * static_cast<uint64_t>(fps) + NANOSECONDS - 1) / NANOSECONDS);
  return timeline;
}

uint64_t record_pass_start(const RecordTimeline& timeline, int pass) {
  if (timeline.pass_length == 0) {
    return record_frame_time(timeline.fps, timeline.finale_frame + pass);
  }
  return timeline.first_pass_start + static_cast<uint64_t>(pass - 1) * timeline.pass_length;
}

RecordFrame record_timeline_frame(const RecordTimeline& timeline, int64_t frame) {
  RecordFrame shown;
  if (frame < timeline.finale_frame) {
    return shown;
  }
  const uint64_t time = record_frame_time(timeline.fps, frame);
  if (timeline.pass_length == 0 || timeline.passes == 0 || time < timeline.first_pass_start) {
    shown.picture = RecordPicture::held;
    return shown;
  }
  const auto pass = static_cast<int>((time - timeline.first_pass_start) / timeline.pass_length) + 1;
  shown.picture = RecordPicture::film;
  shown.pass = pass < timeline.passes ? pass : timeline.passes;
  shown.film_time = time - record_pass_start(timeline, shown.pass);
  return shown;
}

int64_t record_sample_position(int fps, int rate, int64_t frame) {
  return (2 * frame * rate + fps) / (2 * static_cast<int64_t>(fps));
}
