/*
 * Computes rows eight pixels at a time with SSE2 integers and gives the scalar formulas' exact
 * results. Blended samples and chroma offsets stay in 32-bit and 16-bit lanes, and channel8 packs
 * each channel to bytes before they are interleaved with alpha into pixels.
 */
#include "platform/film_picture_forms.h"

#if TUK_X86_SIMD

#include <emmintrin.h>

namespace {

inline __m128i load8(const int16_t* samples) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples)); }

// Lanes (a, b) four times.
inline __m128i pairs(int a, int b) {
  // a sits in the low 16 bits of each 32-bit lane and b in the high ones, the order unpack puts
  // first and second (or u and v) in, so madd gives a*first + b*second.
  return _mm_set1_epi32(
      static_cast<int32_t>(static_cast<uint16_t>(a) | static_cast<uint32_t>(static_cast<uint16_t>(b)) << 16));
}

// Eight samples of a row pair blended (film_blend): pixels 0-3 and 4-7.
struct Blended {
  __m128i low, high;
};

inline Blended blend8(const FilmRowPair& rows, std::size_t x) {
  const __m128i first = load8(rows.first + x);
  const __m128i second = load8(rows.second + x);
  const __m128i weights = pairs(FILM_WEIGHT_ONE - rows.weight, rows.weight);
  // Each madd lane is first*(128 - weight) + second*weight, as in film_blend; 32640 * 128 fits
  // easily in 32 bits.
  return {_mm_madd_epi16(_mm_unpacklo_epi16(first, second), weights),
          _mm_madd_epi16(_mm_unpackhi_epi16(first, second), weights)};
}

// film_chroma_offset of eight blended samples, as 16-bit lanes.
inline __m128i chroma_offsets8(const Blended& chroma) {
  constexpr int SHIFT = FILM_BLEND_BITS - FILM_OFFSET_BITS;
  // One constant subtracts the middle and adds the rounding half, and the signed pack loses
  // nothing because offsets lie in -32768..32513.
  const __m128i bias = _mm_set1_epi32((1 << (SHIFT - 1)) - (128 << FILM_BLEND_BITS));
  return _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(chroma.low, bias), SHIFT),
                         _mm_srai_epi32(_mm_add_epi32(chroma.high, bias), SHIFT));
}

// One channel of eight pixels (film_channel): the luma with the chroma
// products madd gives for (u, v) lanes, rounded, shifted and held to 0..255
// by saturation, in the low eight bytes.
inline __m128i channel8(__m128i luma_low, __m128i luma_high, __m128i uv_low, __m128i uv_high, __m128i coefficients) {
  const __m128i half = _mm_set1_epi32(1 << (FILM_SUM_BITS - 1));
  const __m128i low =
      _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(luma_low, _mm_madd_epi16(uv_low, coefficients)), half), FILM_SUM_BITS);
  const __m128i high = _mm_srai_epi32(
      _mm_add_epi32(_mm_add_epi32(luma_high, _mm_madd_epi16(uv_high, coefficients)), half), FILM_SUM_BITS);
  const __m128i words = _mm_packs_epi32(low, high);
  // The signed pack to 16 bits and then the unsigned pack to bytes clamp to 0..255 as std::clamp
  // does.
  return _mm_packus_epi16(words, words);
}

}  // namespace

void film_row_sse2(const FilmRow& row, uint32_t* pixels, int width) {
  const __m128i to_red = pairs(0, FILM_CR_TO_R);
  const __m128i to_green = pairs(-FILM_CB_TO_G, -FILM_CR_TO_G);
  const __m128i to_blue = pairs(FILM_CB_TO_B, 0);
  const __m128i opaque = _mm_set1_epi8(static_cast<char>(0xFF));
  constexpr int LUMA_SHIFT = FILM_SUM_BITS - FILM_BLEND_BITS;
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    const auto at = static_cast<std::size_t>(x);
    const Blended y = blend8(row.y, at);
    // A shift by 8 gives luma the 22 fraction bits of the chroma products.
    const __m128i luma_low = _mm_slli_epi32(y.low, LUMA_SHIFT);
    const __m128i luma_high = _mm_slli_epi32(y.high, LUMA_SHIFT);
    const __m128i u = chroma_offsets8(blend8(row.cb, at));
    const __m128i v = chroma_offsets8(blend8(row.cr, at));
    const __m128i uv_low = _mm_unpacklo_epi16(u, v);
    const __m128i uv_high = _mm_unpackhi_epi16(u, v);
    const __m128i red = channel8(luma_low, luma_high, uv_low, uv_high, to_red);
    const __m128i green = channel8(luma_low, luma_high, uv_low, uv_high, to_green);
    const __m128i blue = channel8(luma_low, luma_high, uv_low, uv_high, to_blue);
    // Bytes b, g, r, 0xFF per pixel.
    const __m128i blue_green = _mm_unpacklo_epi8(blue, green);
    const __m128i red_alpha = _mm_unpacklo_epi8(red, opaque);
    auto* out = reinterpret_cast<__m128i*>(pixels + at);
    // Low halves give pixels 0-3 and high halves 4-7, which read as little-endian words are
    // 0xFFRRGGBB.
    _mm_storeu_si128(out, _mm_unpacklo_epi16(blue_green, red_alpha));
    _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(blue_green, red_alpha));
  }
  // For width 20, the loop covers 0-15 and this call covers 16-19. A width below 8 is done
  // entirely here.
  film_row_pixels(row, pixels, x, width);
}

#endif
