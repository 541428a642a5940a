#include "app/record_sound.h"

#include <algorithm>
#include <cmath>

float sound_soft_limit(float sample) {
  const float level = std::fabs(sample);
  if (level <= SOUND_LIMIT_KNEE) {
    return sample;
  }
  // tanh has slope 1 at 0 and approaches 1: scaled to the room above the
  // knee, the curve meets the straight part smoothly and stays within 1.
  constexpr float ROOM = 1.0f - SOUND_LIMIT_KNEE;
  const float limited = SOUND_LIMIT_KNEE + ROOM * std::tanh((level - SOUND_LIMIT_KNEE) / ROOM);
  return std::copysign(limited, sample);
}

void sound_soft_limit(std::span<float> samples) {
  for (float& sample : samples) {
    sample = sound_soft_limit(sample);
  }
}

void sound_add_track(std::span<float> out, int64_t out_start, std::span<const float> track, int64_t track_start,
                     int64_t track_end) {
  const auto out_frames = static_cast<int64_t>(out.size() / 2);
  const auto track_frames = static_cast<int64_t>(track.size() / 2);
  const int64_t first = std::max(out_start, track_start);
  const int64_t last = std::min({out_start + out_frames, track_end, track_start + track_frames});
  for (int64_t frame = first; frame < last; ++frame) {
    const auto to = static_cast<std::size_t>(2 * (frame - out_start));
    const auto from = static_cast<std::size_t>(2 * (frame - track_start));
    out[to] += track[from];
    out[to + 1] += track[from + 1];
  }
}
