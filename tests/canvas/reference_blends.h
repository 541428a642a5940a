#pragma once

// The blend formulas written out one byte at a time, as the reference that
// the blits and the row kernels are held to.

#include <cstdint>

constexpr uint32_t byte_of(uint32_t pixel, int index) { return (pixel >> (8 * index)) & 0xFF; }

// Byte `index` of the result set to value.
constexpr uint32_t with_byte(uint32_t pixel, int index, uint32_t value) {
  return (pixel & ~(0xFFu << (8 * index))) | (value << (8 * index));
}

// Every byte d = (d * (255 - a) + s * a) >> 8, the alpha byte included.
constexpr uint32_t reference_blend(uint32_t d, uint32_t s) {
  const uint32_t a = s >> 24;
  uint32_t out = 0;
  for (int i = 0; i < 4; ++i) {
    out = with_byte(out, i, (byte_of(d, i) * (255 - a) + byte_of(s, i) * a) >> 8);
  }
  return out;
}

constexpr uint32_t reference_tint(uint32_t s, uint32_t colour) { return (colour & 0x00FFFFFF) | (s & 0xFF000000); }

constexpr uint32_t reference_fade(uint32_t p, uint32_t level, uint32_t colour) {
  uint32_t out = 0;
  for (int i = 0; i < 4; ++i) {
    out = with_byte(out, i, (byte_of(p, i) * level + byte_of(colour, i) * (255 - level)) >> 8);
  }
  return out;
}

constexpr uint32_t reference_fade_into(uint32_t s, uint32_t level, uint32_t colour) {
  const uint32_t a = s >> 24;
  if (a <= 200) {
    return s;
  }
  const uint32_t weight = (level * a) >> 8;
  uint32_t out = 0;
  for (int i = 0; i < 4; ++i) {
    out = with_byte(out, i, (byte_of(s, i) * weight + byte_of(colour, i) * (255 - level)) >> 8);
  }
  return out;
}

constexpr uint32_t reference_add(uint32_t d, uint32_t s) {
  uint32_t out = 0;
  for (int i = 0; i < 4; ++i) {
    const uint32_t sum = byte_of(d, i) + byte_of(s, i);
    out = with_byte(out, i, sum > 255 ? 255 : sum);
  }
  return out;
}

constexpr uint32_t reference_crossfade(uint32_t d, uint32_t s, uint32_t level) {
  uint32_t out = 0;
  for (int i = 0; i < 4; ++i) {
    out = with_byte(out, i, (byte_of(s, i) * level + byte_of(d, i) * (255 - level)) >> 8);
  }
  return out;
}
