#include "canvas/blend_rows_forms.h"

#if TUK_X86_SIMD

#include <immintrin.h>

// The AVX2 form of the blend: the blend of the SSE2 form sixteen pixels a
// step in AVX2 registers (the steps of its four-pixel blend on both 128-bit
// halves); the rest of a row goes to the SSE2 form. Runs only where
// simd_level() is avx2.

namespace {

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
  // As in the SSE2 form: where all sixteen alphas are 0, or all 255, the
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
  canvas_row_blend_sse2(dst + i, src + i, count - i, source);
}

}  // namespace

void canvas_row_blend_avx2(uint32_t* dst, const uint32_t* src, std::size_t count, BlendSource source) {
  if (blend_source_is_tinted(source)) {
    blend_avx2_with<true>(dst, src, count, source);
  } else {
    blend_avx2_with<false>(dst, src, count, source);
  }
}

#endif
