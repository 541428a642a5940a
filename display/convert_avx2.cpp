/*
 * Converts framebuffer rows to the 32-, 24- and 16-bit display layouts with AVX2, sixteen pixels a
 * pass. Each public converter gives a group function to convert_groups_then_pixels, which runs it
 * from the start of the row. The per-pixel formulas then finish the rest. Every group function
 * returns a multiple of 16, so fewer than 16 pixels are ever left to the formulas. The target
 * attribute lets these functions use AVX2 whatever the file's other build options, so they must
 * only run on a processor that has it.
 */
#include "display/convert_forms.h"

#if TUK_X86_SIMD

#include <immintrin.h>

// The AVX2 forms: the steps of the SSE2 ones on eight pixels a register,
// taken when the processor has it. Byte shuffles replace the masking for the
// 32- and 24-bit layouts.

namespace {

[[gnu::target("avx2")]] inline __m256i load8(const uint32_t* source) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source));
}
[[gnu::target("avx2")]] inline void store_bytes32(uint8_t* destination, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination), v);
}

// Byte picks for each 16-byte lane (-1 writes zero).
[[gnu::target("avx2")]] inline __m256i lane_shuffle(__m128i picks) { return _mm256_broadcastsi128_si256(picks); }

[[gnu::target("avx2")]] int32_t swap32_groups(const uint32_t* source, uint8_t* destination, int32_t count) {
  // In each lane a pixel's output bytes take its input bytes 2, 1 and 0 (red, green, blue), and
  // byte 3 becomes zero, so 0xAARRGGBB becomes 0x00BBGGRR, the word put_swap32 stores.
  const __m256i picks = lane_shuffle(_mm_setr_epi8(2, 1, 0, -1, 6, 5, 4, -1, 10, 9, 8, -1, 14, 13, 12, -1));
  int32_t i = 0;
  // Each pass is two registers: 16 pixels, 64 bytes. A row of 20 pixels does one pass, returns 16
  // and leaves 4 to the formula.
  for (; i + 16 <= count; i += 16) {
    store_bytes32(destination + i * 4, _mm256_shuffle_epi8(load8(source + i), picks));
    store_bytes32(destination + i * 4 + 32, _mm256_shuffle_epi8(load8(source + i + 8), picks));
  }
  return i;
}

[[gnu::target("avx2")]] int32_t rgba32_groups(const uint32_t* source, uint8_t* destination, int32_t count) {
  const __m256i picks = lane_shuffle(_mm_setr_epi8(2, 1, 0, -1, 6, 5, 4, -1, 10, 9, 8, -1, 14, 13, 12, -1));
  // Or-ing after the shuffle fills the byte it zeroed, giving the bytes R, G, B, 255 of
  // put_rgba32.
  const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    store_bytes32(destination + i * 4, _mm256_or_si256(_mm256_shuffle_epi8(load8(source + i), picks), opaque));
    store_bytes32(destination + i * 4 + 32, _mm256_or_si256(_mm256_shuffle_epi8(load8(source + i + 8), picks), opaque));
  }
  return i;
}

// SWAP false keeps each pixel's bytes 0, 1, 2 (B, G, R, as put_rgb24), and SWAP true takes 2, 1, 0
// (R, G, B, as put_bgr24).
template <bool SWAP>
[[gnu::target("avx2")]] int32_t packed24_groups(const uint32_t* source, uint8_t* destination, int32_t count) {
  // Each lane's four pixels become 12 bytes at the bottom of the lane.
  const __m256i picks = SWAP ? lane_shuffle(_mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1))
                             : lane_shuffle(_mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
  int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m256i low = _mm256_shuffle_epi8(load8(source + i), picks);
    const __m256i high = _mm256_shuffle_epi8(load8(source + i + 8), picks);
    // The runs are pixels 0-3, 4-7, 8-11 and 12-15 (each register's low lane, then its high one),
    // so store48 writes them in order: exactly 48 bytes, nothing past them.
    store48(destination + static_cast<std::ptrdiff_t>(i) * 3, _mm256_castsi256_si128(low),
            _mm256_extracti128_si256(low, 1), _mm256_castsi256_si128(high), _mm256_extracti128_si256(high, 1));
  }
  return i;
}

// Here the word is only shifted down: the unsigned 32-to-16 pack keeps
// every 16-bit value.
template <int32_t MULTIPLIERS, bool SIX_BIT_GREEN>
[[gnu::target("avx2")]] inline __m256i pack16_avx2(__m256i p) {
  // Keeps the top five bits of red (bits 19-23) and of blue (bits 3-7), each in its own 16-bit
  // half, as the multiply-add needs.
  const __m256i red_blue = _mm256_and_si256(p, _mm256_set1_epi32(0x00F800F8));
  const __m256i green = _mm256_and_si256(p, _mm256_set1_epi32(SIX_BIT_GREEN ? 0xFC00 : 0xF800));
  // For 0x00FF8040 in 5-6-5 red-high: red_blue is 0x00F80040, the multiply-add gives 0xF8 * 0x2000
  // + 0x40 * 4 = 0x1F0100, and green adds 0x8000, making 0x1F8100.
  const __m256i word = _mm256_or_si256(_mm256_madd_epi16(red_blue, _mm256_set1_epi32(MULTIPLIERS)), green);
  // 0x1F8100 >> 5 is 0xFC08, the same word put_rgb565 writes. 5-5-5 puts blue one bit higher and
  // green in bits 11-15, and shifting by 6 leaves red at bits 10-14.
  return _mm256_srli_epi32(word, SIX_BIT_GREEN ? 5 : 6);
}

template <int32_t MULTIPLIERS, bool SIX_BIT_GREEN>
[[gnu::target("avx2")]] inline __m256i pack16_avx2(const uint32_t* source) {
  // The pack works within 16-byte lanes; the permute puts the four 8-byte
  // quarters back in pixel order.
  const __m256i words = _mm256_packus_epi32(pack16_avx2<MULTIPLIERS, SIX_BIT_GREEN>(load8(source)),
                                            pack16_avx2<MULTIPLIERS, SIX_BIT_GREEN>(load8(source + 8)));
  // Before the permute the quarters hold pixels 0-3, 8-11, 4-7 and 12-15. Taking quarters 0, 2, 1,
  // 3 gives 16 words in order.
  return _mm256_permute4x64_epi64(words, _MM_SHUFFLE(3, 1, 2, 0));
}

template <int32_t MULTIPLIERS, bool SIX_BIT_GREEN>
[[gnu::target("avx2")]] int32_t packed16_groups(const uint32_t* source, uint8_t* destination, int32_t count) {
  int32_t i = 0;
  // The loop takes 32 pixels a pass, then at most one 16-pixel step. A row of 50 pixels goes 32 +
  // 16 here, and the formula does the last 2.
  for (; i + 32 <= count; i += 32) {
    store_bytes32(destination + i * 2, pack16_avx2<MULTIPLIERS, SIX_BIT_GREEN>(source + i));
    store_bytes32(destination + i * 2 + 32, pack16_avx2<MULTIPLIERS, SIX_BIT_GREEN>(source + i + 16));
  }
  for (; i + 16 <= count; i += 16) {
    store_bytes32(destination + i * 2, pack16_avx2<MULTIPLIERS, SIX_BIT_GREEN>(source + i));
  }
  return i;
}

}  // namespace

void convert_swap32_avx2(const uint32_t* source, uint8_t* destination, int32_t count) {
  convert_groups_then_pixels<put_swap32, 4, swap32_groups>(source, destination, count);
}
void convert_rgba32_avx2(const uint32_t* source, uint8_t* destination, int32_t count) {
  convert_groups_then_pixels<put_rgba32, 4, rgba32_groups>(source, destination, count);
}
void convert_rgb24_avx2(const uint32_t* source, uint8_t* destination, int32_t count) {
  convert_groups_then_pixels<put_rgb24, 3, packed24_groups<false>>(source, destination, count);
}
void convert_bgr24_avx2(const uint32_t* source, uint8_t* destination, int32_t count) {
  convert_groups_then_pixels<put_bgr24, 3, packed24_groups<true>>(source, destination, count);
}
void convert_rgb565_avx2(const uint32_t* source, uint8_t* destination, int32_t count) {
  convert_groups_then_pixels<put_rgb565, 2, packed16_groups<RGB565_MULTIPLIERS, true>>(source, destination, count);
}
void convert_bgr565_avx2(const uint32_t* source, uint8_t* destination, int32_t count) {
  convert_groups_then_pixels<put_bgr565, 2, packed16_groups<BGR565_MULTIPLIERS, true>>(source, destination, count);
}
void convert_rgb555_avx2(const uint32_t* source, uint8_t* destination, int32_t count) {
  convert_groups_then_pixels<put_rgb555, 2, packed16_groups<RGB555_MULTIPLIERS, false>>(source, destination, count);
}
void convert_bgr555_avx2(const uint32_t* source, uint8_t* destination, int32_t count) {
  convert_groups_then_pixels<put_bgr555, 2, packed16_groups<BGR555_MULTIPLIERS, false>>(source, destination, count);
}

#endif
