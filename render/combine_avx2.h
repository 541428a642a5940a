/*
 * Builds every mode from 256-bit steps: averaging and reverse subtraction run on bytes directly,
 * inactive modes return first, and the rest widen each half's bytes to 16-bit lanes, apply the
 * per-mode formula, and pack back with saturation.
 */
#pragma once

// The combine modes on eight pixels in AVX2 registers, for code that runs
// only where simd_level() is avx2: the steps of render/combine_sse2.h on twice
// the pixels. Widening and narrowing stay within each 128-bit half, so the
// pixels keep their order.

#include "render/combine_sse2.h"

#include <array>
#include <cstdint>

namespace combine_detail {

// Byte picks for _mm256_shuffle_epi8 that reorder the 16-bit channel lanes of
// each pixel as shuffle_channels<Order> does.
constexpr std::array<int8_t, 16> channel_picks(int order) {
  std::array<int8_t, 16> picks{};
  for (int pixel = 0; pixel < 2; ++pixel) {
    for (int lane = 0; lane < 4; ++lane) {
      // order is an _MM_SHUFFLE code: for _MM_SHUFFLE(3, 0, 1, 2), lane 0 takes bytes 4 and 5 of
      // lane 2 and lane 2 takes lane 0, swapping blue and red.
      const int from = (order >> (2 * lane)) & 3;
      picks[static_cast<std::size_t>(8 * pixel + 2 * lane)] = static_cast<int8_t>(8 * pixel + 2 * from);
      picks[static_cast<std::size_t>(8 * pixel + 2 * lane + 1)] = static_cast<int8_t>(8 * pixel + 2 * from + 1);
    }
  }
  return picks;
}

template <int Order>
[[gnu::always_inline, gnu::target("avx2")]] inline __m256i shuffle_channels8(__m256i wide) {
  constexpr std::array<int8_t, 16> p = channel_picks(Order);
  const __m128i picks = _mm_setr_epi8(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10], p[11], p[12],
                                      p[13], p[14], p[15]);
  // The byte shuffle picks only within each 128-bit half, so one table broadcast to both halves
  // serves all four widened pixels.
  return _mm256_shuffle_epi8(wide, _mm256_broadcastsi128_si256(picks));
}

[[gnu::always_inline, gnu::target("avx2")]] inline __m256i weighted8(__m256i d, __m256i s, __m256i w) {
  // w came from a byte, so xor with 0xFF equals 255 - w, and the sum peaks at 255 x 255, which
  // fits in 16 bits.
  const __m256i inverse = _mm256_xor_si256(w, _mm256_set1_epi16(0xFF));
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(d, inverse), _mm256_mullo_epi16(s, w)), 8);
}

template <int32_t Mode>
[[gnu::always_inline, gnu::target("avx2")]] inline __m256i combine_wide8(__m256i d, __m256i s) {
  constexpr int ALPHA = _MM_SHUFFLE(3, 3, 3, 3);
  constexpr int RED_BLUE_SWAPPED = _MM_SHUFFLE(3, 0, 1, 2);
  if constexpr (Mode == SR_COMBINE_MODULATE) {
    return _mm256_srli_epi16(_mm256_mullo_epi16(d, s), 8);
  } else if constexpr (Mode == SR_COMBINE_MODULATE_ADD) {
    // Sums up to 254 + 255 = 509 are left for the final unsigned pack to clamp to 255.
    return _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(d, s), 8), s);
  } else if constexpr (Mode == SR_COMBINE_COLOR_WEIGHTED) {
    return weighted8(d, s, shuffle_channels8<RED_BLUE_SWAPPED>(s));
  } else if constexpr (Mode == SR_COMBINE_ALPHA_BLEND) {
    return weighted8(d, s, shuffle_channels8<ALPHA>(s));
  } else {
    // Only ALPHA_ADD gets here from sr_combine8; any other mode stops compilation.
    static_assert(Mode == SR_COMBINE_ALPHA_ADD);
    const __m256i a = shuffle_channels8<ALPHA>(s);
    return _mm256_add_epi16(weighted8(d, s, a), _mm256_srli_epi16(_mm256_mullo_epi16(d, a), 8));
  }
}

}  // namespace combine_detail

template <int32_t Mode>
[[gnu::always_inline, gnu::target("avx2")]] inline __m256i sr_combine8(__m256i first, __m256i second) {
  using namespace combine_detail;
  if constexpr (Mode == SR_COMBINE_AVERAGE) {
    const __m256i odd = _mm256_and_si256(_mm256_xor_si256(first, second), _mm256_set1_epi8(1));
    // avg_epu8 rounds up, and subtracting the low bit of first xor second floors it: 3 and 6 give
    // 5, less 1, which is 4.
    return _mm256_sub_epi8(_mm256_avg_epu8(first, second), odd);
  } else if constexpr (Mode == SR_COMBINE_REVERSE_SUBTRACT) {
    return _mm256_subs_epu8(second, first);
  } else if constexpr (!sr_combine_is_active(Mode)) {
    return first;
  } else {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i low = combine_wide8<Mode>(_mm256_unpacklo_epi8(first, zero), _mm256_unpacklo_epi8(second, zero));
    const __m256i high = combine_wide8<Mode>(_mm256_unpackhi_epi8(first, zero), _mm256_unpackhi_epi8(second, zero));
    // Low holds pixels 0, 1, 4 and 5 and high holds 2, 3, 6 and 7; the pack clamps each lane to
    // 0..255 and puts the pixels back in order.
    return _mm256_packus_epi16(low, high);
  }
}
