/*
 * Builds the recording's sound one picture frame at a time. record_sound_open renders the tune
 * from the music module, reads the film's whole sound track and turns each playback's start into a
 * sample frame. record_sound_frame sizes a buffer to the frame's samples, fills it with the tune,
 * adds each playback's slice of the film track and limits the sum. The RecordSound keeps the
 * tune's read position and reuses the buffer, so frames must come in order.
 */
#include "app/record_sound.h"

#include "app/data_files.h"
#include "assets/asset.h"
#include "platform/film_frames.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

float record_sound_limit(float sample) {
  const float level = std::fabs(sample);
  if (level <= RECORD_SOUND_KNEE) {
    return sample;
  }
  // tanh has slope 1 at 0 and approaches 1: scaled to the room above the
  // knee, the curve meets the straight part smoothly and stays within 1.
  constexpr float ROOM = 1.0f - RECORD_SOUND_KNEE;
  // Sample 1.0: (1.0 - 0.8) / 0.2 = 1, tanh(1) ≈ 0.762, giving 0.8 + 0.2 × 0.762 ≈ 0.952.
  const float limited = RECORD_SOUND_KNEE + ROOM * std::tanh((level - RECORD_SOUND_KNEE) / ROOM);
  return std::copysign(limited, sample);
}

void record_sound_limit(std::span<float> samples) {
  for (float& sample : samples) {
    sample = record_sound_limit(sample);
  }
}

void record_sound_add_track(std::span<float> out, int64_t out_start, std::span<const float> track, int64_t track_start,
                            int64_t track_end) {
  const auto out_frames = static_cast<int64_t>(out.size() / 2);
  const auto track_frames = static_cast<int64_t>(track.size() / 2);
  const int64_t first = std::max(out_start, track_start);
  // The end is the smallest of the buffer's end, the next pass's start and the track's own end.
  // When first is not below last, nothing is added. Indices are doubled for interleaved stereo.
  const int64_t last = std::min({out_start + out_frames, track_end, track_start + track_frames});
  for (int64_t frame = first; frame < last; ++frame) {
    const auto to = static_cast<std::size_t>(2 * (frame - out_start));
    const auto from = static_cast<std::size_t>(2 * (frame - track_start));
    out[to] += track[from];
    out[to + 1] += track[from + 1];
  }
}

RecordSound record_sound_open(const RecordTimeline& timeline) {
  constexpr double NANOSECONDS = 1e9;
  RecordSound sound;
  AssetBlob module = asset_load(asset_source, MUSIC_FILE);
  sound.tune = sound_render_open(module.data, static_cast<std::size_t>(module.size));
  asset_release(module);
  if (timeline.pass_length > 0) {
    const std::string film_path = asset_find(asset_source, VIDEO_FILE).value_or(VIDEO_FILE);
    sound.film = film_sound_read(film_path.c_str(), RECORD_SAMPLE_RATE);
    for (int pass = 1; pass <= timeline.passes; ++pass) {
      const double start = static_cast<double>(record_pass_start(timeline, pass));
      // Converts nanoseconds to sample frames. A pass starting at 100.5 s begins at sample frame
      // 4,824,000.
      sound.pass_starts.push_back(std::llround(start * RECORD_SAMPLE_RATE / NANOSECONDS));
    }
  }
  return sound;
}

std::span<const float> record_sound_frame(RecordSound& sound, int fps, int64_t frame) {
  const int64_t first = record_sample_position(fps, RECORD_SAMPLE_RATE, frame);
  const int64_t end = record_sample_position(fps, RECORD_SAMPLE_RATE, frame + 1);
  // At 30 fps, frame 0 runs from sample 0 to (96000 + 30) / 60 = 1600, so the buffer holds 3200
  // floats, zeroed first.
  sound.frame_samples.assign(static_cast<std::size_t>(2 * (end - first)), 0.0f);
  if (sound.tune) {
    sound_render_read(sound.tune.get(), RECORD_SAMPLE_RATE, sound.frame_samples);
  }
  for (std::size_t pass = 0; pass < sound.pass_starts.size(); ++pass) {
    const int64_t pass_end =
        pass + 1 < sound.pass_starts.size() ? sound.pass_starts[pass + 1] : std::numeric_limits<int64_t>::max();
    record_sound_add_track(sound.frame_samples, first, sound.film, sound.pass_starts[pass], pass_end);
  }
  record_sound_limit(sound.frame_samples);
  return sound.frame_samples;
}
