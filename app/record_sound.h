#pragma once

#include <cstdint>
#include <span>

// The recording's sound: the tune from the start of the show and, during
// each playback of the film, the film's sound track, added together.

// Levels up to this pass through the limiter unchanged.
inline constexpr float SOUND_LIMIT_KNEE = 0.8f;

// Keeps a sum of sounds inside full scale without the hard corners of
// clipping: a sample up to the knee is unchanged; above it the level bends
// smoothly (same slope at the knee) toward full scale and never passes it.
// It looks at one sample alone, so the same samples always give the same
// result.
float sound_soft_limit(float sample);
void sound_soft_limit(std::span<float> samples);

// Adds the part of `track` (interleaved stereo) that falls inside `out`
// (interleaved stereo, holding sample frames from `out_start` on), with the
// track's first frame at `track_start` and nothing of it at or after
// `track_end`.
void sound_add_track(std::span<float> out, int64_t out_start, std::span<const float> track, int64_t track_start,
                     int64_t track_end);
