#pragma once

// The span routines of every instruction level, in tables indexed by combine
// mode, and what their files share. The scalar routines (raster_scalar.cpp)
// define what a span draws; the SSE2 (raster_sse2.cpp) and AVX2
// (raster_avx2.cpp) ones give the same pixels several at a time, and
// render/raster.cpp picks among them (simd_pick).

#include "canvas/canvas.h"
#include "platform/simd.h"
#include "render/raster.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

#if TUK_X86_SIMD
#include <emmintrin.h>
#endif

using SingleSpan = void (*)(const SpanJob&);
using DualSpan = void (*)(const DualSpanJob&);
inline constexpr std::size_t SR_MODE_COUNT = 8;

// Entry m draws under framebuffer mode m; entry SR_COMBINE_OFF copies.
using SingleSpans = std::array<SingleSpan, SR_MODE_COUNT>;
// Entry [texture mode x 8 + framebuffer mode].
using DualSpans = std::array<DualSpan, SR_MODE_COUNT * SR_MODE_COUNT>;

extern const SingleSpans SR_SINGLE_SPANS_SCALAR;
extern const DualSpans SR_DUAL_SPANS_SCALAR;
#if TUK_X86_SIMD
extern const SingleSpans SR_SINGLE_SPANS_SSE2;
extern const DualSpans SR_DUAL_SPANS_SSE2;
extern const SingleSpans SR_SINGLE_SPANS_AVX2;
#endif

// The 16.16 integer a float-held SpanEdge value stands for; the top of the
// range (2^31 once rounded to float) reads as the largest integer. A value
// and its float-held step sum exactly, so edges step by integer additions
// (wrapping like 32-bit integers).
inline uint32_t sr_fixed_of(float held) {
  if (held >= 2147483648.0f) {
    return std::numeric_limits<int32_t>::max();
  }
  return static_cast<uint32_t>(static_cast<int32_t>(held));
}

#if TUK_X86_SIMD
// The same for four values: the conversion gives 0x80000000 at the top of the
// range, which the compare's mask turns into 0x7FFFFFFF.
inline __m128i sr_fixed_of4(__m128 held) {
  const __m128i top = _mm_castps_si128(_mm_cmpge_ps(held, _mm_set1_ps(2147483648.0f)));
  return _mm_xor_si128(_mm_cvttps_epi32(held), top);
}
#endif

// Texel (column c, row r) is pixel (r x width + c) modulo the pixel count, so
// a column past the last runs on into the next row. Where the count is a
// power of two (and so the width), the modulo is a mask: 256 x 256 gives
// (r x 256 + c) & 0xFFFF.
inline bool sr_texels_masked(const Canvas& texture) {
  const int64_t count = static_cast<int64_t>(texture.width) * texture.height;
  return count > 0 && (count & (count - 1)) == 0;
}
