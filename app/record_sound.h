#pragma once

#include "app/record_timeline.h"
#include "platform/sound_render.h"

#include <cstdint>
#include <span>
#include <vector>

// The recording's sound: the tune from the start of the show and, during
// each playback of the film, the film's sound track, added together.

inline constexpr int RECORD_SAMPLE_RATE = 48000;  // stereo

// Levels up to this pass through the limiter unchanged.
inline constexpr float RECORD_SOUND_KNEE = 0.8f;

// Keeps a sum of sounds inside full scale without the hard corners of
// clipping: a sample up to the knee is unchanged; above it the level bends
// smoothly (same slope at the knee) toward full scale and never passes it.
// It looks at one sample alone, so the same samples always give the same
// result.
float record_sound_limit(float sample);
void record_sound_limit(std::span<float> samples);

// Adds the part of `track` (interleaved stereo) that falls inside `out`
// (interleaved stereo, holding sample frames from `out_start` on), with the
// track's first frame at `track_start` and nothing of it at or after
// `track_end`.
void record_sound_add_track(std::span<float> out, int64_t out_start, std::span<const float> track, int64_t track_start,
                            int64_t track_end);

// The sound of a recording, made frame by frame.
struct RecordSound {
  SoundRenderHandle tune;
  std::vector<float> film;
  std::vector<int64_t> pass_starts;  // sample frame where each playback's sound starts
  std::vector<float> frame_samples;
};

// The tune from the data set's module and, when the timeline plays the film,
// the film's sound track at RECORD_SAMPLE_RATE.
RecordSound record_sound_open(const RecordTimeline& timeline);

// The sound of frame n (frames come in order): the tune's next samples with
// the film's under it where a playback runs, limited.
std::span<const float> record_sound_frame(RecordSound& sound, int fps, int64_t frame);
