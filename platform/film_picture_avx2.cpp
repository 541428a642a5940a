#include "platform/film_picture_forms.h"

#if TUK_X86_SIMD

#include <immintrin.h>

// The AVX2 form: the SSE2 form's steps on sixteen pixels a time. Unpacking
// works within each 16-byte half, so a half holds pixels 0-3 and 8-11 (or
// 4-7 and 12-15) until the packs put them back in order; the last step
// swaps the halves into place.

namespace {

[[gnu::target("avx2")]] inline __m256i load16(const int16_t* samples) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples));
}

// Lanes (a, b) eight times.
[[gnu::target("avx2")]] inline __m256i pairs(int a, int b) {
  return _mm256_set1_epi32(
      static_cast<int32_t>(static_cast<uint16_t>(a) | static_cast<uint32_t>(static_cast<uint16_t>(b)) << 16));
}

// Sixteen samples of a row pair blended (film_blend): pixels 0-3 and 8-11,
// 4-7 and 12-15.
struct Blended {
  __m256i low, high;
};

[[gnu::target("avx2")]] inline Blended blend16(const FilmRowPair& rows, std::size_t x) {
  const __m256i first = load16(rows.first + x);
  const __m256i second = load16(rows.second + x);
  const __m256i weights = pairs(FILM_WEIGHT_ONE - rows.weight, rows.weight);
  return {_mm256_madd_epi16(_mm256_unpacklo_epi16(first, second), weights),
          _mm256_madd_epi16(_mm256_unpackhi_epi16(first, second), weights)};
}

// film_chroma_offset of sixteen blended samples, as 16-bit lanes in order.
[[gnu::target("avx2")]] inline __m256i chroma_offsets16(const Blended& chroma) {
  constexpr int SHIFT = FILM_BLEND_BITS - FILM_OFFSET_BITS;
  const __m256i bias = _mm256_set1_epi32((1 << (SHIFT - 1)) - (128 << FILM_BLEND_BITS));
  return _mm256_packs_epi32(_mm256_srai_epi32(_mm256_add_epi32(chroma.low, bias), SHIFT),
                            _mm256_srai_epi32(_mm256_add_epi32(chroma.high, bias), SHIFT));
}

// One channel of sixteen pixels (film_channel), held to 0..255 by
// saturation: pixels 0-7 in the low eight bytes of the first half, 8-15 in
// those of the second.
[[gnu::target("avx2")]] inline __m256i channel16(__m256i luma_low, __m256i luma_high, __m256i uv_low, __m256i uv_high,
                                                 __m256i coefficients) {
  const __m256i half = _mm256_set1_epi32(1 << (FILM_SUM_BITS - 1));
  const __m256i low = _mm256_srai_epi32(
      _mm256_add_epi32(_mm256_add_epi32(luma_low, _mm256_madd_epi16(uv_low, coefficients)), half), FILM_SUM_BITS);
  const __m256i high = _mm256_srai_epi32(
      _mm256_add_epi32(_mm256_add_epi32(luma_high, _mm256_madd_epi16(uv_high, coefficients)), half), FILM_SUM_BITS);
  const __m256i words = _mm256_packs_epi32(low, high);
  return _mm256_packus_epi16(words, words);
}

}  // namespace

[[gnu::target("avx2")]] void film_row_avx2(const FilmRow& row, uint32_t* pixels, int width) {
  const __m256i to_red = pairs(0, FILM_CR_TO_R);
  const __m256i to_green = pairs(-FILM_CB_TO_G, -FILM_CR_TO_G);
  const __m256i to_blue = pairs(FILM_CB_TO_B, 0);
  const __m256i opaque = _mm256_set1_epi8(static_cast<char>(0xFF));
  constexpr int LUMA_SHIFT = FILM_SUM_BITS - FILM_BLEND_BITS;
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    const auto at = static_cast<std::size_t>(x);
    const Blended y = blend16(row.y, at);
    const __m256i luma_low = _mm256_slli_epi32(y.low, LUMA_SHIFT);
    const __m256i luma_high = _mm256_slli_epi32(y.high, LUMA_SHIFT);
    const __m256i u = chroma_offsets16(blend16(row.cb, at));
    const __m256i v = chroma_offsets16(blend16(row.cr, at));
    const __m256i uv_low = _mm256_unpacklo_epi16(u, v);
    const __m256i uv_high = _mm256_unpackhi_epi16(u, v);
    const __m256i red = channel16(luma_low, luma_high, uv_low, uv_high, to_red);
    const __m256i green = channel16(luma_low, luma_high, uv_low, uv_high, to_green);
    const __m256i blue = channel16(luma_low, luma_high, uv_low, uv_high, to_blue);
    // Bytes b, g, r, 0xFF per pixel: pixels 0-3 and 8-11, 4-7 and 12-15.
    const __m256i blue_green = _mm256_unpacklo_epi8(blue, green);
    const __m256i red_alpha = _mm256_unpacklo_epi8(red, opaque);
    const __m256i first = _mm256_unpacklo_epi16(blue_green, red_alpha);
    const __m256i second = _mm256_unpackhi_epi16(blue_green, red_alpha);
    auto* out = reinterpret_cast<__m256i*>(pixels + at);
    _mm256_storeu_si256(out, _mm256_permute2x128_si256(first, second, 0x20));
    _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(first, second, 0x31));
  }
  // The rest one pixel at a time, after the upper halves are cleared: code
  // compiled for SSE runs slowly while they are set.
  _mm256_zeroupper();
  film_row_pixels(row, pixels, x, width);
}

#endif
