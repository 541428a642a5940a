#pragma once

// The forms of the row conversions of platform/yuv.h, one a level, named
// after it: the formulas below and the scalar forms (yuv_scalar.cpp) define
// the samples, the SSE2 forms (yuv_sse2.cpp) give the same ones for whole
// groups of pixels, and yuv.cpp picks among them.

#include "platform/simd.h"

#include <algorithm>
#include <cstdint>

// BT.709's weights of red and blue in luma.
inline constexpr double YUV_KR = 0.2126;
inline constexpr double YUV_KB = 0.0722;

// Fixed point: every weight carries 15 fraction bits (so that it fits the
// 16-bit lanes of the vector path); chroma is taken from sums of four pixels,
// so it ends 17 bits up.
inline constexpr int YUV_LUMA_SHIFT = 15;
inline constexpr int YUV_CHROMA_SHIFT = 17;

constexpr int yuv_nearest(double value) { return static_cast<int>(value < 0 ? value - 0.5 : value + 0.5); }

// Weights of red, green and blue, and what is added before the shift (the
// floor of the range and a half for rounding).
struct YuvWeights {
  int r, g, b, offset;
};

struct YuvMatrix {
  YuvWeights luma, cb, cr;
};

// The green weight of each row is what the other two leave, so that a grey
// gives exactly its level in luma and exactly the middle in chroma.
constexpr YuvMatrix yuv_matrix_for(double luma_span, double luma_floor, double chroma_span) {
  const double one = 1 << YUV_LUMA_SHIFT;
  YuvMatrix m{};
  m.luma.r = yuv_nearest(YUV_KR * luma_span / 255 * one);
  m.luma.b = yuv_nearest(YUV_KB * luma_span / 255 * one);
  m.luma.g = yuv_nearest(luma_span / 255 * one) - m.luma.r - m.luma.b;
  m.luma.offset = yuv_nearest((luma_floor + 0.5) * one);
  const double cb = chroma_span / 255 / (2 * (1 - YUV_KB)) * one;
  m.cb.r = yuv_nearest(-YUV_KR * cb);
  m.cb.b = yuv_nearest((1 - YUV_KB) * cb);
  m.cb.g = -m.cb.r - m.cb.b;
  const double cr = chroma_span / 255 / (2 * (1 - YUV_KR)) * one;
  m.cr.r = yuv_nearest((1 - YUV_KR) * cr);
  m.cr.b = yuv_nearest(-YUV_KB * cr);
  m.cr.g = -m.cr.r - m.cr.b;
  m.cb.offset = m.cr.offset = yuv_nearest(128.5 * (1 << YUV_CHROMA_SHIFT));
  return m;
}

inline constexpr YuvMatrix YUV_LIMITED = yuv_matrix_for(219, 16, 224);
inline constexpr YuvMatrix YUV_FULL = yuv_matrix_for(255, 0, 255);

constexpr bool yuv_fits_16_bits(const YuvWeights& w) {
  return std::max({w.r, w.g, w.b}) < 32768 && std::min({w.r, w.g, w.b}) >= -32768;
}
static_assert(yuv_fits_16_bits(YUV_LIMITED.luma) && yuv_fits_16_bits(YUV_LIMITED.cb) &&
              yuv_fits_16_bits(YUV_LIMITED.cr));
static_assert(yuv_fits_16_bits(YUV_FULL.luma) && yuv_fits_16_bits(YUV_FULL.cb) && yuv_fits_16_bits(YUV_FULL.cr));

// --- one sample at a time: these formulas define the conversion ---

constexpr int yuv_red(uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); }
constexpr int yuv_green(uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); }
constexpr int yuv_blue(uint32_t p) { return static_cast<int>(p & 0xFF); }

inline uint8_t yuv_level(const YuvWeights& w, int r, int g, int b, int shift) {
  return static_cast<uint8_t>(std::clamp((w.r * r + w.g * g + w.b * b + w.offset) >> shift, 0, 255));
}

// Luma of pixels [from, count) of a row.
inline void yuv_luma_pixels(const YuvWeights& w, const uint32_t* pixels, uint8_t* luma, int from, int count) {
  for (int x = from; x < count; ++x) {
    luma[x] = yuv_level(w, yuv_red(pixels[x]), yuv_green(pixels[x]), yuv_blue(pixels[x]), YUV_LUMA_SHIFT);
  }
}

// Chroma of the 2 x 2 blocks of two rows from pixel `from` (even) on; at the
// edge of an odd width the last column pairs with itself.
inline void yuv_chroma_pixels(const YuvMatrix& m, const uint32_t* top, const uint32_t* bottom, uint8_t* cb, uint8_t* cr,
                              int from, int count) {
  for (int x = from; x < count; x += 2) {
    const int right = std::min(x + 1, count - 1);
    int r = 0;
    int g = 0;
    int b = 0;
    for (const uint32_t p : {top[x], top[right], bottom[x], bottom[right]}) {
      r += yuv_red(p);
      g += yuv_green(p);
      b += yuv_blue(p);
    }
    cb[x / 2] = yuv_level(m.cb, r, g, b, YUV_CHROMA_SHIFT);
    cr[x / 2] = yuv_level(m.cr, r, g, b, YUV_CHROMA_SHIFT);
  }
}

// A row's luma; the chroma of a pair of rows (the same row twice at the
// bottom of an odd height). `count` is the row's pixels.
using YuvLumaRow = void (*)(const YuvWeights& w, const uint32_t* pixels, uint8_t* luma, int count);
using YuvChromaRow = void (*)(const YuvMatrix& m, const uint32_t* top, const uint32_t* bottom, uint8_t* cb, uint8_t* cr,
                              int count);

void yuv_luma_row_scalar(const YuvWeights& w, const uint32_t* pixels, uint8_t* luma, int count);
void yuv_chroma_row_scalar(const YuvMatrix& m, const uint32_t* top, const uint32_t* bottom, uint8_t* cb, uint8_t* cr,
                           int count);
#if TUK_X86_SIMD
void yuv_luma_row_sse2(const YuvWeights& w, const uint32_t* pixels, uint8_t* luma, int count);
void yuv_chroma_row_sse2(const YuvMatrix& m, const uint32_t* top, const uint32_t* bottom, uint8_t* cb, uint8_t* cr,
                         int count);
#endif
