/*
 * Converts framebuffer rows with SSE2, four pixels a register. Each public converter runs a group
 * function from the row's start through convert_groups_then_pixels, and the formulas finish the
 * rest. The 32- and 16-bit group functions step by 8 pixels and the 24-bit one by 16, so at most 7
 * or 15 pixels are left. Having no byte shuffle, SSE2 exchanges red and blue by 16-bit word
 * shuffles and packs 24-bit pixels with masks and shifts.
 */
#include "display/convert_forms.h"

#if TUK_X86_SIMD

// The SSE2 forms: every x86-64 has it.

namespace {

// Four pixels with red and blue exchanged and the top byte cleared: the two
// 16-bit halves of each pixel's 0x00RR00BB trade places.
inline __m128i swap_red_blue(__m128i p) {
  const __m128i red_blue = _mm_and_si128(p, _mm_set1_epi32(0x00FF00FF));
  const __m128i green = _mm_and_si128(p, _mm_set1_epi32(0x0000FF00));
  constexpr int SWAP_HALVES = _MM_SHUFFLE(2, 3, 0, 1);
  // _MM_SHUFFLE(2, 3, 0, 1) exchanges neighbouring 16-bit words, in the low four words and then
  // the high four, so 0x00RR00BB becomes 0x00BB00RR in every pixel.
  const __m128i swapped = _mm_shufflehi_epi16(_mm_shufflelo_epi16(red_blue, SWAP_HALVES), SWAP_HALVES);
  return _mm_or_si128(swapped, green);
}

int32_t swap32_groups(const uint32_t* source, uint8_t* destination, int32_t count) {
  int32_t i = 0;
  // Each pass is eight pixels, 32 bytes. A row of 13 pixels returns 8 and leaves 5 to put_swap32.
  for (; i + 8 <= count; i += 8) {
    store_bytes16(destination + i * 4, swap_red_blue(load4(source + i)));
    store_bytes16(destination + i * 4 + 16, swap_red_blue(load4(source + i + 4)));
  }
  return i;
}

int32_t rgba32_groups(const uint32_t* source, uint8_t* destination, int32_t count) {
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    store_bytes16(destination + i * 4, _mm_or_si128(swap_red_blue(load4(source + i)), opaque));
    store_bytes16(destination + i * 4 + 16, _mm_or_si128(swap_red_blue(load4(source + i + 4)), opaque));
  }
  return i;
}

// Four pixels' low three bytes packed into the low 12 bytes.
inline __m128i pack_three_bytes(__m128i p) {
  const __m128i even = _mm_and_si128(p, _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF));
  // Pixels 1 and 3 drop a byte inside their 64-bit half, right behind pixels 0 and 2, so each half
  // holds two pixels as bytes 0-5.
  const __m128i odd = _mm_srli_epi64(_mm_and_si128(p, _mm_set_epi32(0x00FFFFFF, 0, 0x00FFFFFF, 0)), 8);
  const __m128i pairs = _mm_or_si128(even, odd);  // 6 bytes at the bottom of each half
  // The upper six bytes go to bytes 6-11 of a zeroed register, then join the lower half alone,
  // leaving bytes 12-15 zero as store48 needs.
  const __m128i high_pair = _mm_slli_si128(_mm_unpackhi_epi64(pairs, _mm_setzero_si128()), 6);
  return _mm_or_si128(_mm_move_epi64(pairs), high_pair);
}

template <bool SWAP>
int32_t packed24_groups(const uint32_t* source, uint8_t* destination, int32_t count) {
  auto pack = [](const uint32_t* s) {
    const __m128i p = load4(s);
    // Swapping first leaves the low bytes as R, G, B for put_bgr24; unswapped they are B, G, R for
    // put_rgb24.
    return pack_three_bytes(SWAP ? swap_red_blue(p) : p);
  };
  int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    store48(destination + static_cast<std::ptrdiff_t>(i) * 3, pack(source + i), pack(source + i + 4),
            pack(source + i + 8), pack(source + i + 12));
  }
  return i;
}

// 5-6-5 forms the word at bits 5-20; the shift pair leaves it sign-extended
// at bits 0-15 so that the signed 32-to-16 pack keeps it exactly. 5-5-5 forms
// it at bits 6-20, below 0x8000 after the shift.
template <int32_t MULTIPLIERS, bool SIX_BIT_GREEN>
inline __m128i pack16(__m128i p) {
  const __m128i red_blue = _mm_and_si128(p, _mm_set1_epi32(0x00F800F8));
  const __m128i green = _mm_and_si128(p, _mm_set1_epi32(SIX_BIT_GREEN ? 0xFC00 : 0xF800));
  const __m128i word = _mm_or_si128(_mm_madd_epi16(red_blue, _mm_set1_epi32(MULTIPLIERS)), green);
  // For the 5-6-5 word 0x1F8100 (pixel 0x00FF8040), << 11 gives 0xFC080000 and the arithmetic >>
  // 16 gives 0xFFFFFC08, which is -1016 and fits 16 signed bits, so the pack stores 0xFC08.
  return SIX_BIT_GREEN ? _mm_srai_epi32(_mm_slli_epi32(word, 11), 16) : _mm_srli_epi32(word, 6);
}

template <int32_t MULTIPLIERS, bool SIX_BIT_GREEN>
int32_t packed16_groups(const uint32_t* source, uint8_t* destination, int32_t count) {
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    // The signed saturating pack keeps each value's low 16 bits, because every value above lies
    // within its range. Eight pixels become 16 bytes.
    store_bytes16(destination + i * 2, _mm_packs_epi32(pack16<MULTIPLIERS, SIX_BIT_GREEN>(load4(source + i)),
                                                       pack16<MULTIPLIERS, SIX_BIT_GREEN>(load4(source + i + 4))));
  }
  return i;
}

}  // namespace

void convert_swap32_sse2(const uint32_t* source, uint8_t* destination, int32_t count) {
  convert_groups_then_pixels<put_swap32, 4, swap32_groups>(source, destination, count);
}
void convert_rgba32_sse2(const uint32_t* source, uint8_t* destination, int32_t count) {
  convert_groups_then_pixels<put_rgba32, 4, rgba32_groups>(source, destination, count);
}
void convert_rgb24_sse2(const uint32_t* source, uint8_t* destination, int32_t count) {
  convert_groups_then_pixels<put_rgb24, 3, packed24_groups<false>>(source, destination, count);
}
void convert_bgr24_sse2(const uint32_t* source, uint8_t* destination, int32_t count) {
  convert_groups_then_pixels<put_bgr24, 3, packed24_groups<true>>(source, destination, count);
}
void convert_rgb565_sse2(const uint32_t* source, uint8_t* destination, int32_t count) {
  convert_groups_then_pixels<put_rgb565, 2, packed16_groups<RGB565_MULTIPLIERS, true>>(source, destination, count);
}
void convert_bgr565_sse2(const uint32_t* source, uint8_t* destination, int32_t count) {
  convert_groups_then_pixels<put_bgr565, 2, packed16_groups<BGR565_MULTIPLIERS, true>>(source, destination, count);
}
void convert_rgb555_sse2(const uint32_t* source, uint8_t* destination, int32_t count) {
  convert_groups_then_pixels<put_rgb555, 2, packed16_groups<RGB555_MULTIPLIERS, false>>(source, destination, count);
}
void convert_bgr555_sse2(const uint32_t* source, uint8_t* destination, int32_t count) {
  convert_groups_then_pixels<put_bgr555, 2, packed16_groups<BGR555_MULTIPLIERS, false>>(source, destination, count);
}

#endif
