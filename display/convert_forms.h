#pragma once

// The forms of the row converters of display/convert.h, one a level, named
// after it, and what their files share. The scalar forms (convert_scalar.cpp) write
// one pixel at a time with the formulas below, which define every
// converter; the SSE2 (convert_sse2.cpp) and AVX2 (convert_avx2.cpp) forms
// write the same bytes for whole groups of pixels and finish the row with
// those formulas. convert.cpp picks among them.

#include "display/convert.h"
#include "platform/simd.h"

#include <cstddef>
#include <cstdint>

#if TUK_X86_SIMD
#include <emmintrin.h>
#endif

constexpr uint32_t red_of(uint32_t p) { return (p >> 16) & 0xFF; }
constexpr uint32_t green_of(uint32_t p) { return (p >> 8) & 0xFF; }
constexpr uint32_t blue_of(uint32_t p) { return p & 0xFF; }

// Little-endian stores of any alignment.
inline void store16(uint8_t* d, uint32_t v) {
  d[0] = static_cast<uint8_t>(v);
  d[1] = static_cast<uint8_t>(v >> 8);
}
inline void store24(uint8_t* d, uint32_t v) {
  store16(d, v);
  d[2] = static_cast<uint8_t>(v >> 16);
}
inline void store32(uint8_t* d, uint32_t v) {
  store24(d, v);
  d[3] = static_cast<uint8_t>(v >> 24);
}

inline void put_swap32(uint8_t* d, uint32_t p) { store32(d, blue_of(p) << 16 | green_of(p) << 8 | red_of(p)); }
inline void put_rgba32(uint8_t* d, uint32_t p) {
  store32(d, 0xFF000000u | blue_of(p) << 16 | green_of(p) << 8 | red_of(p));
}
inline void put_rgb24(uint8_t* d, uint32_t p) { store24(d, p); }  // bytes B, G, R
inline void put_bgr24(uint8_t* d, uint32_t p) { store24(d, blue_of(p) << 16 | green_of(p) << 8 | red_of(p)); }
inline void put_rgb565(uint8_t* d, uint32_t p) {
  store16(d, (red_of(p) >> 3) << 11 | (green_of(p) >> 2) << 5 | blue_of(p) >> 3);
}
inline void put_bgr565(uint8_t* d, uint32_t p) {
  store16(d, (blue_of(p) >> 3) << 11 | (green_of(p) >> 2) << 5 | red_of(p) >> 3);
}
inline void put_rgb555(uint8_t* d, uint32_t p) {
  store16(d, (red_of(p) >> 3) << 10 | (green_of(p) >> 3) << 5 | blue_of(p) >> 3);
}
inline void put_bgr555(uint8_t* d, uint32_t p) {
  store16(d, (blue_of(p) >> 3) << 10 | (green_of(p) >> 3) << 5 | red_of(p) >> 3);
}

// Pixels `from` up to `count` of a row, one at a time.
template <void (*PUT)(uint8_t*, uint32_t), int BYTES>
void convert_pixels(const uint32_t* source, uint8_t* destination, int32_t from, int32_t count) {
  for (int32_t i = from; i < count; ++i) {
    PUT(destination + static_cast<std::ptrdiff_t>(i) * BYTES, source[i]);
  }
}

// A vector form: GROUPS converts whole groups from the start of the row and
// returns how many pixels it did; the formulas do the rest.
template <void (*PUT)(uint8_t*, uint32_t), int BYTES, int32_t (*GROUPS)(const uint32_t*, uint8_t*, int32_t)>
void convert_groups_then_pixels(const uint32_t* source, uint8_t* destination, int32_t count) {
  convert_pixels<PUT, BYTES>(source, destination, GROUPS(source, destination, count), count);
}

void convert_swap32_scalar(const uint32_t* source, uint8_t* destination, int32_t count);
void convert_rgba32_scalar(const uint32_t* source, uint8_t* destination, int32_t count);
void convert_rgb24_scalar(const uint32_t* source, uint8_t* destination, int32_t count);
void convert_bgr24_scalar(const uint32_t* source, uint8_t* destination, int32_t count);
void convert_rgb565_scalar(const uint32_t* source, uint8_t* destination, int32_t count);
void convert_bgr565_scalar(const uint32_t* source, uint8_t* destination, int32_t count);
void convert_rgb555_scalar(const uint32_t* source, uint8_t* destination, int32_t count);
void convert_bgr555_scalar(const uint32_t* source, uint8_t* destination, int32_t count);

#if TUK_X86_SIMD

inline __m128i load4(const uint32_t* source) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(source)); }
inline void store_bytes16(uint8_t* destination, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(destination), v);
}

// Four runs of 12 bytes (each at the bottom of its register) as 48 contiguous bytes.
inline void store48(uint8_t* destination, __m128i a, __m128i b, __m128i c, __m128i d) {
  store_bytes16(destination, _mm_or_si128(a, _mm_slli_si128(b, 12)));
  store_bytes16(destination + 16, _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
  store_bytes16(destination + 32, _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
}

// 16-bit formats by one multiply-add: masking leaves the kept bits of blue in
// the low 16-bit half of each pixel and those of red in the high half; the
// multiply-add scales each half to its field and sums them, green is or-ed in
// at its own place, and a shift brings the word down. The multipliers are
// (red's factor) << 16 | (blue's factor).
constexpr int32_t RGB565_MULTIPLIERS = 0x20000004;  // red to bits 16-20, blue to 5-9
constexpr int32_t BGR565_MULTIPLIERS = 0x00042000;  // red to bits 5-9, blue to 16-20
constexpr int32_t RGB555_MULTIPLIERS = 0x20000008;  // red to bits 16-20, blue to 6-10
constexpr int32_t BGR555_MULTIPLIERS = 0x00082000;  // red to bits 6-10, blue to 16-20

void convert_swap32_sse2(const uint32_t* source, uint8_t* destination, int32_t count);
void convert_rgba32_sse2(const uint32_t* source, uint8_t* destination, int32_t count);
void convert_rgb24_sse2(const uint32_t* source, uint8_t* destination, int32_t count);
void convert_bgr24_sse2(const uint32_t* source, uint8_t* destination, int32_t count);
void convert_rgb565_sse2(const uint32_t* source, uint8_t* destination, int32_t count);
void convert_bgr565_sse2(const uint32_t* source, uint8_t* destination, int32_t count);
void convert_rgb555_sse2(const uint32_t* source, uint8_t* destination, int32_t count);
void convert_bgr555_sse2(const uint32_t* source, uint8_t* destination, int32_t count);

void convert_swap32_avx2(const uint32_t* source, uint8_t* destination, int32_t count);
void convert_rgba32_avx2(const uint32_t* source, uint8_t* destination, int32_t count);
void convert_rgb24_avx2(const uint32_t* source, uint8_t* destination, int32_t count);
void convert_bgr24_avx2(const uint32_t* source, uint8_t* destination, int32_t count);
void convert_rgb565_avx2(const uint32_t* source, uint8_t* destination, int32_t count);
void convert_bgr565_avx2(const uint32_t* source, uint8_t* destination, int32_t count);
void convert_rgb555_avx2(const uint32_t* source, uint8_t* destination, int32_t count);
void convert_bgr555_avx2(const uint32_t* source, uint8_t* destination, int32_t count);

#endif
