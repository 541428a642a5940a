#pragma once

// The eight ways the renderer merges two 0xAARRGGBB pixels. Every channel,
// alpha included, runs through the mode's formula; blends divide by 256. The
// formulas here define the modes; render/combine_sse2.h and
// render/combine_avx2.h give the same results four and eight pixels at a time.

#include <cstdint>

inline constexpr int32_t SR_COMBINE_MODULATE = 0;          // (d s) >> 8
inline constexpr int32_t SR_COMBINE_MODULATE_ADD = 1;      // min(255, ((d s) >> 8) + s)
inline constexpr int32_t SR_COMBINE_AVERAGE = 2;           // (d + s) >> 1
inline constexpr int32_t SR_COMBINE_COLOR_WEIGHTED = 3;    // weights from s with red and blue swapped
inline constexpr int32_t SR_COMBINE_OFF = 4;               // d
inline constexpr int32_t SR_COMBINE_REVERSE_SUBTRACT = 5;  // max(0, s - d)
inline constexpr int32_t SR_COMBINE_ALPHA_BLEND = 6;       // (d (255 - a) + s a) >> 8
inline constexpr int32_t SR_COMBINE_ALPHA_ADD = 7;         // alpha blend + ((d a) >> 8), saturated

// first := first combined with second under the mode; modes outside 0..7 leave
// first unchanged.
void sr_combine(int32_t mode, uint32_t* first, const uint32_t* second);

// Whether a mode changes anything at all (4 and unknown modes do not).
constexpr bool sr_combine_is_active(int32_t mode) {
  return mode >= SR_COMBINE_MODULATE && mode <= SR_COMBINE_ALPHA_ADD && mode != SR_COMBINE_OFF;
}

namespace combine_detail {

// The mode on one channel: d of the first pixel, s of the second, w the
// weight the second pixel gives this channel.
template <int32_t Mode>
constexpr uint32_t combine_channel(uint32_t d, uint32_t s, uint32_t w) {
  if constexpr (Mode == SR_COMBINE_MODULATE) {
    return (d * s) >> 8;
  } else if constexpr (Mode == SR_COMBINE_MODULATE_ADD) {
    const uint32_t sum = ((d * s) >> 8) + s;
    return sum < 255 ? sum : 255;
  } else if constexpr (Mode == SR_COMBINE_AVERAGE) {
    return (d + s) >> 1;
  } else if constexpr (Mode == SR_COMBINE_COLOR_WEIGHTED || Mode == SR_COMBINE_ALPHA_BLEND) {
    return (d * (255 - w) + s * w) >> 8;
  } else if constexpr (Mode == SR_COMBINE_REVERSE_SUBTRACT) {
    return s > d ? s - d : 0;
  } else if constexpr (Mode == SR_COMBINE_ALPHA_ADD) {
    const uint32_t sum = ((d * (255 - w) + s * w) >> 8) + ((d * w) >> 8);
    return sum < 255 ? sum : 255;
  } else {
    return d;
  }
}

}  // namespace combine_detail

// The mode on one pixel, channel by channel. The weight of a channel is the
// second pixel's alpha, except under SR_COMBINE_COLOR_WEIGHTED, where blue
// takes the second pixel's red, red its blue, and green and alpha their own.
template <int32_t Mode>
constexpr uint32_t sr_combine1(uint32_t first, uint32_t second) {
  const auto channel = [](uint32_t pixel, int index) { return (pixel >> (8 * index)) & 0xFFu; };
  uint32_t result = 0;
  for (int i = 0; i < 4; ++i) {
    const int weight_channel = Mode == SR_COMBINE_COLOR_WEIGHTED ? (i == 0 ? 2 : i == 2 ? 0 : i) : 3;
    result |=
        combine_detail::combine_channel<Mode>(channel(first, i), channel(second, i), channel(second, weight_channel))
        << (8 * i);
  }
  return result;
}
