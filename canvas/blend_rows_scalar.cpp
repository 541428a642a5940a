#include "canvas/blend_rows_forms.h"

#include "canvas/blit.h"

#include <algorithm>

// The scalar forms, a pixel at a time: their formulas define the kernels.

namespace {

// (x * wx + y * wy) >> 8 for all four bytes of a pixel at once: bytes 0 and 2,
// then bytes 1 and 3, each in a 16-bit slot of a 32-bit word. While
// wx + wy <= 256 no slot can carry into the next.
constexpr uint32_t mix_pixels(uint32_t x, uint32_t wx, uint32_t y, uint32_t wy) {
  const uint32_t even = (((x & 0x00FF00FFu) * wx + (y & 0x00FF00FFu) * wy) >> 8) & 0x00FF00FFu;
  const uint32_t odd = (((x >> 8) & 0x00FF00FFu) * wx + ((y >> 8) & 0x00FF00FFu) * wy) & 0xFF00FF00u;
  return even | odd;
}

constexpr uint32_t alpha_of(uint32_t pixel) { return pixel >> 24; }

constexpr uint32_t blend_pixel(uint32_t d, uint32_t s) {
  const uint32_t a = alpha_of(s);
  return mix_pixels(s, a, d, 255 - a);
}

constexpr uint32_t fade_into_pixel(uint32_t s, uint32_t level, uint32_t colour) {
  const uint32_t a = alpha_of(s);
  if (a <= static_cast<uint32_t>(FADE_ALPHA_THRESHOLD)) {
    return s;
  }
  return mix_pixels(s, (level * a) >> 8, colour, 255 - level);
}

constexpr uint32_t add_saturated(uint32_t x, uint32_t y) {
  uint32_t sum = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    sum |= std::min<uint32_t>(255, ((x >> shift) & 0xFF) + ((y >> shift) & 0xFF)) << shift;
  }
  return sum;
}

}  // namespace

void canvas_row_blend_scalar(uint32_t* dst, const uint32_t* src, std::size_t count, BlendSource source) {
  for (std::size_t i = 0; i < count; ++i) {
    dst[i] = blend_pixel(dst[i], (src[i] & source.keep_mask) | source.colour_bits);
  }
}

void canvas_row_fade_scalar(uint32_t* dst, const uint32_t* src, std::size_t count, uint32_t level, uint32_t colour) {
  for (std::size_t i = 0; i < count; ++i) {
    dst[i] = mix_pixels(src[i], level, colour, 255 - level);
  }
}

void canvas_row_fade_into_scalar(uint32_t* dst, const uint32_t* src, std::size_t count, uint32_t level,
                                 uint32_t colour) {
  for (std::size_t i = 0; i < count; ++i) {
    dst[i] = fade_into_pixel(src[i], level, colour);
  }
}

void canvas_row_add_scalar(uint32_t* dst, const uint32_t* src, std::size_t count) {
  const std::size_t paired = count & ~std::size_t{1};
  for (std::size_t i = 0; i < paired; ++i) {
    dst[i] = add_saturated(dst[i], src[i]);
  }
}

void canvas_row_crossfade_scalar(uint32_t* dst, const uint32_t* src, std::size_t count, uint32_t level) {
  for (std::size_t i = 0; i < count; ++i) {
    dst[i] = mix_pixels(src[i], level, dst[i], 255 - level);
  }
}
