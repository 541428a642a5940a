#include "canvas/blend_rows.h"

#include "canvas/blit.h"

#include <algorithm>

#if TUK_X86_SIMD
#include <immintrin.h>
#endif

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

void blend_scalar(uint32_t* dst, const uint32_t* src, std::size_t count, BlendSource source) {
  for (std::size_t i = 0; i < count; ++i) {
    dst[i] = blend_pixel(dst[i], (src[i] & source.keep_mask) | source.colour_bits);
  }
}

void fade_scalar(uint32_t* dst, const uint32_t* src, std::size_t count, uint32_t level, uint32_t colour) {
  for (std::size_t i = 0; i < count; ++i) {
    dst[i] = mix_pixels(src[i], level, colour, 255 - level);
  }
}

void fade_into_scalar(uint32_t* dst, const uint32_t* src, std::size_t count, uint32_t level, uint32_t colour) {
  for (std::size_t i = 0; i < count; ++i) {
    dst[i] = fade_into_pixel(src[i], level, colour);
  }
}

void add_scalar(uint32_t* dst, const uint32_t* src, std::size_t count) {
  const std::size_t paired = count & ~std::size_t{1};
  for (std::size_t i = 0; i < paired; ++i) {
    dst[i] = add_saturated(dst[i], src[i]);
  }
}

void crossfade_scalar(uint32_t* dst, const uint32_t* src, std::size_t count, uint32_t level) {
  for (std::size_t i = 0; i < count; ++i) {
    dst[i] = mix_pixels(src[i], level, dst[i], 255 - level);
  }
}

#if TUK_X86_SIMD

// Four pixels per step: the 16 bytes are widened to two registers of eight
// 16-bit lanes (four lanes for each of two pixels), multiplied, added,
// shifted and packed back.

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
  blend_scalar(dst + i, src + i, count - i, source);
}

bool is_tinted(BlendSource source) {
  return source.keep_mask != BlendSource{}.keep_mask || source.colour_bits != BlendSource{}.colour_bits;
}

void blend_sse2(uint32_t* dst, const uint32_t* src, std::size_t count, BlendSource source) {
  if (is_tinted(source)) {
    blend_sse2_with<true>(dst, src, count, source);
  } else {
    blend_sse2_with<false>(dst, src, count, source);
  }
}

// The blend of blend_sse2_with, sixteen pixels a step in AVX2 registers (the
// steps of blend_four on both 128-bit halves); the rest of a row goes to the
// SSE2 routine. Runs only where simd_level() is avx2.

[[gnu::target("avx2")]] inline __m256i load8(const uint32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
[[gnu::target("avx2")]] inline void store8(uint32_t* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

[[gnu::target("avx2")]] inline __m256i blend_eight(__m256i s, __m256i d) {
  const __m256i low_bytes = _mm256_set1_epi16(0x00FF);
  constexpr int alpha_lanes = _MM_SHUFFLE(3, 3, 1, 1);
  const __m256i s_green_alpha = _mm256_srli_epi16(s, 8);
  const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s_green_alpha, alpha_lanes), alpha_lanes);
  const __m256i inverse = _mm256_xor_si256(a, low_bytes);  // 255 - a
  const __m256i blue_red =
      _mm256_srli_epi16(_mm256_adds_epu16(_mm256_mullo_epi16(_mm256_and_si256(s, low_bytes), a),
                                          _mm256_mullo_epi16(_mm256_and_si256(d, low_bytes), inverse)),
                        8);
  const __m256i green_alpha =
      _mm256_adds_epu16(_mm256_mullo_epi16(s_green_alpha, a), _mm256_mullo_epi16(_mm256_srli_epi16(d, 8), inverse));
  return _mm256_or_si256(blue_red, _mm256_andnot_si256(low_bytes, green_alpha));
}

template <bool tinted>
[[gnu::target("avx2")]] void blend_avx2_with(uint32_t* dst, const uint32_t* src, std::size_t count,
                                             BlendSource source) {
  const __m256i keep = _mm256_set1_epi32(static_cast<int>(source.keep_mask));
  const __m256i colour_bits = _mm256_set1_epi32(static_cast<int>(source.colour_bits));
  const __m256i ones = _mm256_set1_epi8(1);
  const __m256i alpha_bits = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  // As in blend_sse2_with: where all sixteen alphas are 0, or all 255, the
  // blend is a saturating subtract of 1 from the destination or the source.
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    __m256i s0 = load8(src + i);
    __m256i s1 = load8(src + i + 8);
    if (tinted) {
      s0 = _mm256_or_si256(_mm256_and_si256(s0, keep), colour_bits);
      s1 = _mm256_or_si256(_mm256_and_si256(s1, keep), colour_bits);
    }
    if (_mm256_testz_si256(_mm256_or_si256(s0, s1), alpha_bits)) {  // no alpha bit set
      store8(dst + i, _mm256_subs_epu8(load8(dst + i), ones));
      store8(dst + i + 8, _mm256_subs_epu8(load8(dst + i + 8), ones));
    } else if (_mm256_testc_si256(_mm256_and_si256(s0, s1), alpha_bits)) {  // every alpha bit set
      store8(dst + i, _mm256_subs_epu8(s0, ones));
      store8(dst + i + 8, _mm256_subs_epu8(s1, ones));
    } else {
      store8(dst + i, blend_eight(s0, load8(dst + i)));
      store8(dst + i + 8, blend_eight(s1, load8(dst + i + 8)));
    }
  }
  // The last pixels go to the SSE2 routine. SSE instructions run slower
  // while the upper halves of the AVX registers hold data, and not only
  // here: the snowfall drawn after the scroller took half as long again
  // (its set-up is SSE double arithmetic). The compiler clears them before a
  // return, but not before this tail call.
  _mm256_zeroupper();
  blend_sse2_with<tinted>(dst + i, src + i, count - i, source);
}

void blend_avx2(uint32_t* dst, const uint32_t* src, std::size_t count, BlendSource source) {
  if (is_tinted(source)) {
    blend_avx2_with<true>(dst, src, count, source);
  } else {
    blend_avx2_with<false>(dst, src, count, source);
  }
}

void fade_sse2(uint32_t* dst, const uint32_t* src, std::size_t count, uint32_t level, uint32_t colour) {
  const __m128i weight = splat_lanes(level);
  const __m128i colour_term = _mm_mullo_epi16(widen_low(splat_pixel(colour)), splat_lanes(255 - level));
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i s = load(src + i);
    const __m128i low = mix_lanes_constant(widen_low(s), weight, colour_term);
    const __m128i high = mix_lanes_constant(widen_high(s), weight, colour_term);
    store(dst + i, _mm_packus_epi16(low, high));
  }
  fade_scalar(dst + i, src + i, count - i, level, colour);
}

void fade_into_sse2(uint32_t* dst, const uint32_t* src, std::size_t count, uint32_t level, uint32_t colour) {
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
  fade_into_scalar(dst + i, src + i, count - i, level, colour);
}

void add_sse2(uint32_t* dst, const uint32_t* src, std::size_t count) {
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

void crossfade_sse2(uint32_t* dst, const uint32_t* src, std::size_t count, uint32_t level) {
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
  crossfade_scalar(dst + i, src + i, count - i, level);
}

#else

// Without the vector paths there is one version; simd_level() is then scalar.
constexpr auto blend_sse2 = blend_scalar;
constexpr auto blend_avx2 = blend_scalar;
constexpr auto fade_sse2 = fade_scalar;
constexpr auto fade_into_sse2 = fade_into_scalar;
constexpr auto add_sse2 = add_scalar;
constexpr auto crossfade_sse2 = crossfade_scalar;

#endif

}  // namespace

void canvas_row_blend(SimdLevel simd, uint32_t* dst, const uint32_t* src, std::size_t count, BlendSource source) {
  if (simd == SimdLevel::avx2) {
    blend_avx2(dst, src, count, source);
  } else if (simd == SimdLevel::sse2) {
    blend_sse2(dst, src, count, source);
  } else {
    blend_scalar(dst, src, count, source);
  }
}

void canvas_row_fade(SimdLevel simd, uint32_t* dst, const uint32_t* src, std::size_t count, uint32_t level,
                     uint32_t colour) {
  if (simd >= SimdLevel::sse2) {
    fade_sse2(dst, src, count, level, colour);
  } else {
    fade_scalar(dst, src, count, level, colour);
  }
}

void canvas_row_fade_into(SimdLevel simd, uint32_t* dst, const uint32_t* src, std::size_t count, uint32_t level,
                          uint32_t colour) {
  if (simd >= SimdLevel::sse2) {
    fade_into_sse2(dst, src, count, level, colour);
  } else {
    fade_into_scalar(dst, src, count, level, colour);
  }
}

void canvas_row_add(SimdLevel simd, uint32_t* dst, const uint32_t* src, std::size_t count) {
  if (simd >= SimdLevel::sse2) {
    add_sse2(dst, src, count);
  } else {
    add_scalar(dst, src, count);
  }
}

void canvas_row_crossfade(SimdLevel simd, uint32_t* dst, const uint32_t* src, std::size_t count, uint32_t level) {
  if (simd >= SimdLevel::sse2) {
    crossfade_sse2(dst, src, count, level);
  } else {
    crossfade_scalar(dst, src, count, level);
  }
}
