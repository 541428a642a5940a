#pragma once

// The forms of the row kernels of canvas/blend_rows.h, one a level, named
// after it: the scalar ones (blend_rows_scalar.cpp) define the kernels, the
// SSE2 (blend_rows_sse2.cpp) and AVX2 (blend_rows_avx2.cpp) ones give the
// same pixels, and blend_rows.cpp picks among them.

#include "canvas/blend_rows.h"
#include "platform/simd.h"

#include <cstddef>
#include <cstdint>

// Whether the source is tinted (a colour in place of the pixels' own).
constexpr bool blend_source_is_tinted(BlendSource source) {
  return source.keep_mask != BlendSource{}.keep_mask || source.colour_bits != BlendSource{}.colour_bits;
}

using BlendRow = void (*)(uint32_t* dst, const uint32_t* src, std::size_t count, BlendSource source);
using FadeRow = void (*)(uint32_t* dst, const uint32_t* src, std::size_t count, uint32_t level, uint32_t colour);
using AddRow = void (*)(uint32_t* dst, const uint32_t* src, std::size_t count);
using CrossfadeRow = void (*)(uint32_t* dst, const uint32_t* src, std::size_t count, uint32_t level);

void canvas_row_blend_scalar(uint32_t* dst, const uint32_t* src, std::size_t count, BlendSource source);
void canvas_row_fade_scalar(uint32_t* dst, const uint32_t* src, std::size_t count, uint32_t level, uint32_t colour);
void canvas_row_fade_into_scalar(uint32_t* dst, const uint32_t* src, std::size_t count, uint32_t level,
                                 uint32_t colour);
void canvas_row_add_scalar(uint32_t* dst, const uint32_t* src, std::size_t count);
void canvas_row_crossfade_scalar(uint32_t* dst, const uint32_t* src, std::size_t count, uint32_t level);

#if TUK_X86_SIMD
void canvas_row_blend_sse2(uint32_t* dst, const uint32_t* src, std::size_t count, BlendSource source);
void canvas_row_fade_sse2(uint32_t* dst, const uint32_t* src, std::size_t count, uint32_t level, uint32_t colour);
void canvas_row_fade_into_sse2(uint32_t* dst, const uint32_t* src, std::size_t count, uint32_t level, uint32_t colour);
void canvas_row_add_sse2(uint32_t* dst, const uint32_t* src, std::size_t count);
void canvas_row_crossfade_sse2(uint32_t* dst, const uint32_t* src, std::size_t count, uint32_t level);

void canvas_row_blend_avx2(uint32_t* dst, const uint32_t* src, std::size_t count, BlendSource source);
#endif
