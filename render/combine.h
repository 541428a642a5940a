#pragma once

// The eight ways the renderer merges two 0xAARRGGBB pixels. Every channel,
// alpha included, runs through the mode's formula; blends divide by 256.

#include <array>
#include <cstdint>

#if !defined(__SSE2__)
#error "the combine operations need SSE2"
#endif
#include <immintrin.h>

inline constexpr int32_t SR_COMBINE_MODULATE = 0;          // (d s) >> 8
inline constexpr int32_t SR_COMBINE_MODULATE_ADD = 1;      // min(255, ((d s) >> 8) + s)
inline constexpr int32_t SR_COMBINE_AVERAGE = 2;           // (d + s) >> 1
inline constexpr int32_t SR_COMBINE_COLOR_WEIGHTED = 3;    // weights from s with red and blue swapped
inline constexpr int32_t SR_COMBINE_OFF = 4;               // d
inline constexpr int32_t SR_COMBINE_REVERSE_SUBTRACT = 5;  // max(0, s - d)
inline constexpr int32_t SR_COMBINE_ALPHA_BLEND = 6;       // (d (255 - a) + s a) >> 8
inline constexpr int32_t SR_COMBINE_ALPHA_ADD = 7;         // alpha blend + ((d a) >> 8), saturated

// first := first combined with second under the mode; modes outside 0..7 leave
// first unchanged.
void sr_combine(int32_t mode, uint32_t* first, const uint32_t* second);

// Whether a mode changes anything at all (4 and unknown modes do not).
constexpr bool sr_combine_is_active(int32_t mode) {
  return mode >= SR_COMBINE_MODULATE && mode <= SR_COMBINE_ALPHA_ADD && mode != SR_COMBINE_OFF;
}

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

// The mode on one pixel.
template <int32_t Mode>
[[gnu::always_inline]] inline uint32_t sr_combine1(uint32_t first, uint32_t second) {
  return static_cast<uint32_t>(_mm_cvtsi128_si32(sr_combine4<Mode>(
      _mm_cvtsi32_si128(static_cast<int>(first)), _mm_cvtsi32_si128(static_cast<int>(second)))));
}

// The same on eight pixels in AVX2 registers, for code that has checked the
// processor offers AVX2. Widening and narrowing stay within each 128-bit
// half, so the pixels keep their order.
namespace combine_detail {

// Byte picks for _mm256_shuffle_epi8 that reorder the 16-bit channel lanes of
// each pixel as shuffle_channels<Order> does.
constexpr std::array<int8_t, 16> channel_picks(int order) {
  std::array<int8_t, 16> picks{};
  for (int pixel = 0; pixel < 2; ++pixel) {
    for (int lane = 0; lane < 4; ++lane) {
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
  const __m128i picks = _mm_setr_epi8(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10], p[11],
                                      p[12], p[13], p[14], p[15]);
  return _mm256_shuffle_epi8(wide, _mm256_broadcastsi128_si256(picks));
}

[[gnu::always_inline, gnu::target("avx2")]] inline __m256i weighted8(__m256i d, __m256i s, __m256i w) {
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
    return _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(d, s), 8), s);
  } else if constexpr (Mode == SR_COMBINE_COLOR_WEIGHTED) {
    return weighted8(d, s, shuffle_channels8<RED_BLUE_SWAPPED>(s));
  } else if constexpr (Mode == SR_COMBINE_ALPHA_BLEND) {
    return weighted8(d, s, shuffle_channels8<ALPHA>(s));
  } else {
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
    return _mm256_sub_epi8(_mm256_avg_epu8(first, second), odd);
  } else if constexpr (Mode == SR_COMBINE_REVERSE_SUBTRACT) {
    return _mm256_subs_epu8(second, first);
  } else if constexpr (!sr_combine_is_active(Mode)) {
    return first;
  } else {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i low = combine_wide8<Mode>(_mm256_unpacklo_epi8(first, zero), _mm256_unpacklo_epi8(second, zero));
    const __m256i high = combine_wide8<Mode>(_mm256_unpackhi_epi8(first, zero), _mm256_unpackhi_epi8(second, zero));
    return _mm256_packus_epi16(low, high);
  }
}
