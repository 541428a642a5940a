#include "canvas/blend_rows_forms.h"

#if TUK_X86_SIMD

#include "canvas/blit.h"

#include <immintrin.h>

// The SSE2 forms, four pixels per step: the 16 bytes are widened to two
// registers of eight 16-bit lanes (four lanes for each of two pixels),
// multiplied, added, shifted and packed back. The scalar forms finish each
// row.

namespace {

__m128i load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
void store(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
__m128i widen_low(__m128i v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
__m128i widen_high(__m128i v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
__m128i splat_pixel(uint32_t pixel) { return _mm_set1_epi32(static_cast<int>(pixel)); }
__m128i splat_lanes(uint32_t value) { return _mm_set1_epi16(static_cast<short>(value)); }

// (x * wx + y * wy) >> 8 in every 16-bit lane.
__m128i mix_lanes(__m128i x, __m128i wx, __m128i y, __m128i wy) {
  return _mm_srli_epi16(_mm_adds_epu16(_mm_mullo_epi16(x, wx), _mm_mullo_epi16(y, wy)), 8);
}

// (x * wx + constant) >> 8 in every 16-bit lane.
__m128i mix_lanes_constant(__m128i x, __m128i wx, __m128i constant) {
  return _mm_srli_epi16(_mm_adds_epu16(_mm_mullo_epi16(x, wx), constant), 8);
}

// Each pixel's alpha lane copied into all four of its lanes.
__m128i spread_alpha(__m128i wide) {
  constexpr int alpha_lane = _MM_SHUFFLE(3, 3, 3, 3);
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(wide, alpha_lane), alpha_lane);
}

// Every byte of four pixels: d = (d * (255 - a) + s * a) >> 8. The hot blend
// splits bytes by 16-bit lanes instead of unpacking them, which takes fewer
// shuffles: blue and red stay in the low byte of their lanes, green and alpha
// are shifted down into theirs, each pixel's alpha is spread over its two
// lanes, and the results are merged back by their bytes.
__m128i blend_four(__m128i s, __m128i d) {
  const __m128i low_bytes = splat_lanes(0x00FF);
  constexpr int alpha_lanes = _MM_SHUFFLE(3, 3, 1, 1);
  const __m128i s_green_alpha = _mm_srli_epi16(s, 8);
  const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s_green_alpha, alpha_lanes), alpha_lanes);
  const __m128i inverse = _mm_xor_si128(a, low_bytes);  // 255 - a
  const __m128i blue_red = mix_lanes(_mm_and_si128(s, low_bytes), a, _mm_and_si128(d, low_bytes), inverse);
  const __m128i green_alpha =
      _mm_adds_epu16(_mm_mullo_epi16(s_green_alpha, a), _mm_mullo_epi16(_mm_srli_epi16(d, 8), inverse));
  return _mm_or_si128(blue_red, _mm_andnot_si128(low_bytes, green_alpha));
}

// Whether the alpha byte of all four pixels equals the byte in `value`
// (movemask bits 3, 7, 11 and 15 come from the alpha bytes).
bool alphas_all(__m128i pixels, __m128i value) {
  constexpr int alpha_bits = 0x8888;
  return (_mm_movemask_epi8(_mm_cmpeq_epi8(pixels, value)) & alpha_bits) == alpha_bits;
}

template <bool tinted>
void blend_sse2_with(uint32_t* dst, const uint32_t* src, std::size_t count, BlendSource source) {
  const __m128i keep = splat_pixel(source.keep_mask);
  const __m128i colour_bits = splat_pixel(source.colour_bits);
  const __m128i ones = splat_pixel(0x01010101u);
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi8(-1);
  const auto source_four = [&](std::size_t at) {
    const __m128i s = load(src + at);
    return tinted ? _mm_or_si128(_mm_and_si128(s, keep), colour_bits) : s;
  };
  // Eight pixels per step. Pictures have wide areas where all eight alphas
  // are 0, or all 255; there the blend reduces to a saturating subtract of 1
  // from every byte of the destination or the source, since (x * 255) >> 8
  // is x - 1 for every byte x above 0. The eight alphas are all 0 when those
  // of s0 | s1 are, all 255 when those of s0 & s1 are.
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m128i s0 = source_four(i);
    const __m128i s1 = source_four(i + 4);
    if (alphas_all(_mm_or_si128(s0, s1), zero)) {
      store(dst + i, _mm_subs_epu8(load(dst + i), ones));
      store(dst + i + 4, _mm_subs_epu8(load(dst + i + 4), ones));
    } else if (alphas_all(_mm_and_si128(s0, s1), full)) {
      store(dst + i, _mm_subs_epu8(s0, ones));
      store(dst + i + 4, _mm_subs_epu8(s1, ones));
    } else {
      store(dst + i, blend_four(s0, load(dst + i)));
      store(dst + i + 4, blend_four(s1, load(dst + i + 4)));
    }
  }
  for (; i + 4 <= count; i += 4) {
    store(dst + i, blend_four(source_four(i), load(dst + i)));
  }
  canvas_row_blend_scalar(dst + i, src + i, count - i, source);
}

}  // namespace

void canvas_row_blend_sse2(uint32_t* dst, const uint32_t* src, std::size_t count, BlendSource source) {
  if (blend_source_is_tinted(source)) {
    blend_sse2_with<true>(dst, src, count, source);
  } else {
    blend_sse2_with<false>(dst, src, count, source);
  }
}

void canvas_row_fade_sse2(uint32_t* dst, const uint32_t* src, std::size_t count, uint32_t level, uint32_t colour) {
  const __m128i weight = splat_lanes(level);
  const __m128i colour_term = _mm_mullo_epi16(widen_low(splat_pixel(colour)), splat_lanes(255 - level));
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i s = load(src + i);
    const __m128i low = mix_lanes_constant(widen_low(s), weight, colour_term);
    const __m128i high = mix_lanes_constant(widen_high(s), weight, colour_term);
    store(dst + i, _mm_packus_epi16(low, high));
  }
  canvas_row_fade_scalar(dst + i, src + i, count - i, level, colour);
}

void canvas_row_fade_into_sse2(uint32_t* dst, const uint32_t* src, std::size_t count, uint32_t level, uint32_t colour) {
  const __m128i level_lanes = splat_lanes(level);
  const __m128i colour_term = _mm_mullo_epi16(widen_low(splat_pixel(colour)), splat_lanes(255 - level));
  const __m128i threshold = _mm_set1_epi32(FADE_ALPHA_THRESHOLD);
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i s = load(src + i);
    const __m128i fading = _mm_cmpgt_epi32(_mm_srli_epi32(s, 24), threshold);
    const __m128i s_low = widen_low(s);
    const __m128i s_high = widen_high(s);
    const __m128i w_low = _mm_srli_epi16(_mm_mullo_epi16(spread_alpha(s_low), level_lanes), 8);
    const __m128i w_high = _mm_srli_epi16(_mm_mullo_epi16(spread_alpha(s_high), level_lanes), 8);
    const __m128i faded = _mm_packus_epi16(mix_lanes_constant(s_low, w_low, colour_term),
                                           mix_lanes_constant(s_high, w_high, colour_term));
    store(dst + i, _mm_or_si128(_mm_and_si128(fading, faded), _mm_andnot_si128(fading, s)));
  }
  canvas_row_fade_into_scalar(dst + i, src + i, count - i, level, colour);
}

void canvas_row_add_sse2(uint32_t* dst, const uint32_t* src, std::size_t count) {
  const std::size_t paired = count & ~std::size_t{1};
  std::size_t i = 0;
  for (; i + 4 <= paired; i += 4) {
    store(dst + i, _mm_adds_epu8(load(dst + i), load(src + i)));
  }
  if (i < paired) {  // one pair left: eight byte lanes
    auto* d = reinterpret_cast<__m128i*>(dst + i);
    const auto* s = reinterpret_cast<const __m128i*>(src + i);
    _mm_storel_epi64(d, _mm_adds_epu8(_mm_loadl_epi64(d), _mm_loadl_epi64(s)));
  }
}

void canvas_row_crossfade_sse2(uint32_t* dst, const uint32_t* src, std::size_t count, uint32_t level) {
  const __m128i src_weight = splat_lanes(level);
  const __m128i dst_weight = splat_lanes(255 - level);
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i s = load(src + i);
    const __m128i d = load(dst + i);
    const __m128i low = mix_lanes(widen_low(s), src_weight, widen_low(d), dst_weight);
    const __m128i high = mix_lanes(widen_high(s), src_weight, widen_high(d), dst_weight);
    store(dst + i, _mm_packus_epi16(low, high));
  }
  canvas_row_crossfade_scalar(dst + i, src + i, count - i, level);
}

#endif
