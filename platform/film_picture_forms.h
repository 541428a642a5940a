#pragma once

// The forms of platform/film_picture.h's row conversion, one a level, named
// after it: the formulas below and the scalar form (film_picture_scalar.cpp)
// define the pixels, the SSE2 and AVX2 forms (film_picture_sse2.cpp,
// film_picture_avx2.cpp) give the same ones eight and sixteen pixels at a
// time, and film_picture.cpp picks among them.

#include "platform/simd.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

// Bilinear weights in 1/128ths: a source row scaled across holds samples
// times 128 (7 fraction bits), which fit signed 16-bit lanes, and a blend of
// two such rows 14 fraction bits.
inline constexpr int FILM_WEIGHT_BITS = 7;
inline constexpr int FILM_WEIGHT_ONE = 1 << FILM_WEIGHT_BITS;
inline constexpr int FILM_BLEND_BITS = 2 * FILM_WEIGHT_BITS;

// The JFIF equations with 14-bit coefficients, each within a 16-bit lane:
//   R = Y + 1.402 (Cr - 128)
//   G = Y - 0.344136 (Cb - 128) - 0.714136 (Cr - 128)
//   B = Y + 1.772 (Cb - 128)
inline constexpr int FILM_COEFFICIENT_BITS = 14;
constexpr int32_t film_coefficient(double value) {
  return static_cast<int32_t>(value * (1 << FILM_COEFFICIENT_BITS) + 0.5);
}
inline constexpr int32_t FILM_CR_TO_R = film_coefficient(1.402);
inline constexpr int32_t FILM_CB_TO_G = film_coefficient(0.344136);
inline constexpr int32_t FILM_CR_TO_G = film_coefficient(0.714136);
inline constexpr int32_t FILM_CB_TO_B = film_coefficient(1.772);
static_assert(FILM_CB_TO_B < 32768);

// Chroma offsets from the middle carry 8 fraction bits (they fit 16 bits);
// their products with the coefficients, and the sums, 22.
inline constexpr int FILM_OFFSET_BITS = 8;
inline constexpr int FILM_SUM_BITS = FILM_OFFSET_BITS + FILM_COEFFICIENT_BITS;

// Two source rows of a plane scaled across, and the weight of the second in
// the output row.
struct FilmRowPair {
  const int16_t* first;
  const int16_t* second;
  int weight;  // 0 to FILM_WEIGHT_ONE - 1
};

// What one output row is made from.
struct FilmRow {
  FilmRowPair y, cb, cr;
};

// --- one pixel at a time: these formulas define the conversion ---

// Sample x of the row pair blended: FILM_BLEND_BITS fraction bits.
inline int32_t film_blend(const FilmRowPair& rows, std::size_t x) {
  return rows.first[x] * (FILM_WEIGHT_ONE - rows.weight) + rows.second[x] * rows.weight;
}

// A blended chroma sample's distance from the middle, FILM_OFFSET_BITS
// fraction bits: -32768 to 32513.
inline int32_t film_chroma_offset(int32_t chroma) {
  constexpr int SHIFT = FILM_BLEND_BITS - FILM_OFFSET_BITS;
  return (chroma - (128 << FILM_BLEND_BITS) + (1 << (SHIFT - 1))) >> SHIFT;
}

// A sum with FILM_SUM_BITS fraction bits, rounded and held to 0..255. Every
// sum stays inside 31 bits: 255 * 2^22 + 29032 * 32513 + 2^21 < 2^31.
inline uint32_t film_channel(int32_t sum) {
  return static_cast<uint32_t>(std::clamp((sum + (1 << (FILM_SUM_BITS - 1))) >> FILM_SUM_BITS, 0, 255));
}

// Blended Y and chroma offsets to 0xFFRRGGBB.
inline uint32_t film_pixel(int32_t y, int32_t u, int32_t v) {
  const int32_t luma = y << (FILM_SUM_BITS - FILM_BLEND_BITS);
  return 0xFF000000u | film_channel(luma + FILM_CR_TO_R * v) << 16 |
         film_channel(luma - FILM_CB_TO_G * u - FILM_CR_TO_G * v) << 8 | film_channel(luma + FILM_CB_TO_B * u);
}

// Pixels [from, width) of an output row.
inline void film_row_pixels(const FilmRow& row, uint32_t* pixels, int from, int width) {
  for (auto x = static_cast<std::size_t>(from); x < static_cast<std::size_t>(width); ++x) {
    pixels[x] = film_pixel(film_blend(row.y, x), film_chroma_offset(film_blend(row.cb, x)),
                           film_chroma_offset(film_blend(row.cr, x)));
  }
}

// One output row of `width` pixels.
using FilmRowForm = void (*)(const FilmRow& row, uint32_t* pixels, int width);

void film_row_scalar(const FilmRow& row, uint32_t* pixels, int width);
#if TUK_X86_SIMD
void film_row_sse2(const FilmRow& row, uint32_t* pixels, int width);
void film_row_avx2(const FilmRow& row, uint32_t* pixels, int width);
#endif
