#pragma once

#include <cstdint>
#include <vector>

// The film's soundtrack: a bright little tune in D major on bells, a plucked
// bass and sleigh bells, ten bars at 120 beats a minute (twenty seconds).
inline constexpr double JINGLE_BEATS_PER_SECOND = 2.0;
inline constexpr double JINGLE_SECONDS = 20.0;

// Interleaved stereo 16-bit samples (left first) at the rate, peaking near -3 dBFS.
std::vector<int16_t> jingle_render(int rate);
