#pragma once

// Row kernels behind the blits and fades of canvas/blit.h. Each exists in a
// scalar form (the portable fallback and the definition,
// blend_rows_scalar.cpp) and
// an SSE2 form that gives bit-identical results several pixels per step
// (blend_rows_sse2.cpp); the blend, the scenes' hot one, also in an AVX2 form
// (blend_rows_avx2.cpp). Each call takes the form simd_level() allows
// (platform/simd.h).

#include <cstddef>
#include <cstdint>

// Where the blended colour comes from: (source pixel & keep_mask) | colour_bits.
// Plain blits keep the whole pixel; a tint keeps only the alpha byte and
// swaps in the tint colour.
struct BlendSource {
  uint32_t keep_mask = 0xFFFFFFFFu;
  uint32_t colour_bits = 0;
};

constexpr BlendSource blend_source(uint32_t colour, bool tint) {
  return tint ? BlendSource{0xFF000000u, colour & 0x00FFFFFFu} : BlendSource{};
}

// All kernels work on `count` pixels; every blend is (x * w1 + y * w2) >> 8
// per byte with w1 + w2 <= 255, so nothing ever saturates.

// Every byte, alpha included: d = (d * (255 - a) + s * a) >> 8 with a the
// source alpha, written even when a is 0.
void canvas_row_blend(uint32_t* dst, const uint32_t* src, std::size_t count, BlendSource source);

// All four bytes: d = (s * level + colour * (255 - level)) >> 8. dst may equal src.
void canvas_row_fade(uint32_t* dst, const uint32_t* src, std::size_t count, uint32_t level, uint32_t colour);

// Source pixels with alpha above FADE_ALPHA_THRESHOLD fade toward the colour
// with weight (level * alpha) >> 8; the others are copied unchanged.
void canvas_row_fade_into(uint32_t* dst, const uint32_t* src, std::size_t count, uint32_t level, uint32_t colour);

// Per-byte saturating dst += src over whole pixel pairs: an odd last pixel is
// left alone.
void canvas_row_add(uint32_t* dst, const uint32_t* src, std::size_t count);

// All four bytes: d = (s * level + d * (255 - level)) >> 8, level 0 .. 254.
void canvas_row_crossfade(uint32_t* dst, const uint32_t* src, std::size_t count, uint32_t level);
