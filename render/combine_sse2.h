#pragma once

// The combine modes of render/combine.h on four pixels in an SSE2 register,
// with the same results as the formulas there: channels are widened to 16-bit
// lanes, where no sum overflows, and saturated when narrowed.

#include "platform/simd.h"
#include "render/combine.h"

#if !TUK_X86_SIMD
#error "render/combine_sse2.h is for builds with the x86 vector paths"
#endif
#include <immintrin.h>

namespace combine_detail {

// Reorders (or repeats) the four 16-bit channel lanes of each pixel.
template <int Order>
[[gnu::always_inline]] inline __m128i shuffle_channels(__m128i wide) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(wide, Order), Order);
}

// (d (255 - w) + s w) >> 8 per 16-bit lane; the sum stays below 65536.
[[gnu::always_inline]] inline __m128i weighted(__m128i d, __m128i s, __m128i w) {
  const __m128i inverse = _mm_xor_si128(w, _mm_set1_epi16(0xFF));
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(d, inverse), _mm_mullo_epi16(s, w)), 8);
}

// One mode on two pixels widened to eight 16-bit lanes; results may exceed 255
// and are saturated when narrowed.
template <int32_t Mode>
[[gnu::always_inline]] inline __m128i combine_wide(__m128i d, __m128i s) {
  constexpr int ALPHA = _MM_SHUFFLE(3, 3, 3, 3);
  constexpr int RED_BLUE_SWAPPED = _MM_SHUFFLE(3, 0, 1, 2);
  if constexpr (Mode == SR_COMBINE_MODULATE) {
    return _mm_srli_epi16(_mm_mullo_epi16(d, s), 8);
  } else if constexpr (Mode == SR_COMBINE_MODULATE_ADD) {
    return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(d, s), 8), s);
  } else if constexpr (Mode == SR_COMBINE_COLOR_WEIGHTED) {
    return weighted(d, s, shuffle_channels<RED_BLUE_SWAPPED>(s));
  } else if constexpr (Mode == SR_COMBINE_ALPHA_BLEND) {
    return weighted(d, s, shuffle_channels<ALPHA>(s));
  } else {
    static_assert(Mode == SR_COMBINE_ALPHA_ADD);
    const __m128i a = shuffle_channels<ALPHA>(s);
    return _mm_add_epi16(weighted(d, s, a), _mm_srli_epi16(_mm_mullo_epi16(d, a), 8));
  }
}

}  // namespace combine_detail

// The mode on four pixels at once: lane i of the result is first[i] combined
// with second[i].
template <int32_t Mode>
[[gnu::always_inline]] inline __m128i sr_combine4(__m128i first, __m128i second) {
  using namespace combine_detail;
  if constexpr (Mode == SR_COMBINE_AVERAGE) {
    // The rounding-up byte average, less the bit it rounded up.
    const __m128i odd = _mm_and_si128(_mm_xor_si128(first, second), _mm_set1_epi8(1));
    return _mm_sub_epi8(_mm_avg_epu8(first, second), odd);
  } else if constexpr (Mode == SR_COMBINE_REVERSE_SUBTRACT) {
    return _mm_subs_epu8(second, first);
  } else if constexpr (!sr_combine_is_active(Mode)) {
    return first;
  } else {
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = combine_wide<Mode>(_mm_unpacklo_epi8(first, zero), _mm_unpacklo_epi8(second, zero));
    const __m128i high = combine_wide<Mode>(_mm_unpackhi_epi8(first, zero), _mm_unpackhi_epi8(second, zero));
    return _mm_packus_epi16(low, high);
  }
}
