#include "platform/yuv.h"

#include "platform/simd.h"

#include <algorithm>

#if TUK_X86_SIMD
#include <immintrin.h>
#endif

namespace {

// BT.709's weights of red and blue in luma.
constexpr double KR = 0.2126;
constexpr double KB = 0.0722;

// Fixed point: every weight carries 15 fraction bits (so that it fits the
// 16-bit lanes of the vector path); chroma is taken from sums of four pixels,
// so it ends 17 bits up.
constexpr int LUMA_SHIFT = 15;
constexpr int CHROMA_SHIFT = 17;

constexpr int nearest(double value) { return static_cast<int>(value < 0 ? value - 0.5 : value + 0.5); }

// Weights of red, green and blue, and what is added before the shift (the
// floor of the range and a half for rounding).
struct Weights {
  int r, g, b, offset;
};

struct Matrix {
  Weights luma, cb, cr;
};

// The green weight of each row is what the other two leave, so that a grey
// gives exactly its level in luma and exactly the middle in chroma.
constexpr Matrix matrix_for(double luma_span, double luma_floor, double chroma_span) {
  const double one = 1 << LUMA_SHIFT;
  Matrix m{};
  m.luma.r = nearest(KR * luma_span / 255 * one);
  m.luma.b = nearest(KB * luma_span / 255 * one);
  m.luma.g = nearest(luma_span / 255 * one) - m.luma.r - m.luma.b;
  m.luma.offset = nearest((luma_floor + 0.5) * one);
  const double cb = chroma_span / 255 / (2 * (1 - KB)) * one;
  m.cb.r = nearest(-KR * cb);
  m.cb.b = nearest((1 - KB) * cb);
  m.cb.g = -m.cb.r - m.cb.b;
  const double cr = chroma_span / 255 / (2 * (1 - KR)) * one;
  m.cr.r = nearest((1 - KR) * cr);
  m.cr.b = nearest(-KB * cr);
  m.cr.g = -m.cr.r - m.cr.b;
  m.cb.offset = m.cr.offset = nearest(128.5 * (1 << CHROMA_SHIFT));
  return m;
}

constexpr Matrix LIMITED = matrix_for(219, 16, 224);
constexpr Matrix FULL = matrix_for(255, 0, 255);

constexpr bool fits_16_bits(const Weights& w) {
  return std::max({w.r, w.g, w.b}) < 32768 && std::min({w.r, w.g, w.b}) >= -32768;
}
static_assert(fits_16_bits(LIMITED.luma) && fits_16_bits(LIMITED.cb) && fits_16_bits(LIMITED.cr));
static_assert(fits_16_bits(FULL.luma) && fits_16_bits(FULL.cb) && fits_16_bits(FULL.cr));

// --- one sample at a time: these formulas define the conversion ---

constexpr int red_of(uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); }
constexpr int green_of(uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); }
constexpr int blue_of(uint32_t p) { return static_cast<int>(p & 0xFF); }

uint8_t level(const Weights& w, int r, int g, int b, int shift) {
  return static_cast<uint8_t>(std::clamp((w.r * r + w.g * g + w.b * b + w.offset) >> shift, 0, 255));
}

uint8_t luma_of(const Weights& w, uint32_t p) { return level(w, red_of(p), green_of(p), blue_of(p), LUMA_SHIFT); }

// Chroma of the 2 x 2 block whose top-left pixel is top[x] (`right` is x + 1,
// or x again at the edge of an odd width).
void chroma_of_block(const Matrix& m, const uint32_t* top, const uint32_t* bottom, int x, int right, uint8_t& cb,
                     uint8_t& cr) {
  const uint32_t block[4] = {top[x], top[right], bottom[x], bottom[right]};
  int r = 0;
  int g = 0;
  int b = 0;
  for (uint32_t p : block) {
    r += red_of(p);
    g += green_of(p);
    b += blue_of(p);
  }
  cb = level(m.cb, r, g, b, CHROMA_SHIFT);
  cr = level(m.cr, r, g, b, CHROMA_SHIFT);
}

// Whole groups from the start of a row; each returns how many pixels it did.
using LumaGroups = int (*)(const Weights& w, const uint32_t* pixels, uint8_t* luma, int count);
using ChromaGroups = int (*)(const Matrix& m, const uint32_t* top, const uint32_t* bottom, uint8_t* cb, uint8_t* cr,
                             int count);

int no_luma_groups(const Weights&, const uint32_t*, uint8_t*, int) { return 0; }
int no_chroma_groups(const Matrix&, const uint32_t*, const uint32_t*, uint8_t*, uint8_t*, int) { return 0; }

#if TUK_X86_SIMD

// --- SSE2: every x86-64 has it ---

inline __m128i load4(const uint32_t* pixels) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels)); }

// Lanes b, g, r, 0 twice: the weights in the order a pixel's bytes lie.
inline __m128i weight_lanes(const Weights& w) {
  return _mm_setr_epi16(static_cast<int16_t>(w.b), static_cast<int16_t>(w.g), static_cast<int16_t>(w.r), 0,
                        static_cast<int16_t>(w.b), static_cast<int16_t>(w.g), static_cast<int16_t>(w.r), 0);
}

// Two registers of two pixels each, as 16-bit b, g, r, x lanes, weighed: four
// sums of the four pixels, shifted down.
inline __m128i weighed(__m128i first_two, __m128i last_two, __m128i weights, __m128i offset, int shift) {
  const __m128 first = _mm_castsi128_ps(_mm_madd_epi16(first_two, weights));  // b g sum, r, for two pixels
  const __m128 last = _mm_castsi128_ps(_mm_madd_epi16(last_two, weights));
  const __m128i blue_green = _mm_castps_si128(_mm_shuffle_ps(first, last, _MM_SHUFFLE(2, 0, 2, 0)));
  const __m128i red = _mm_castps_si128(_mm_shuffle_ps(first, last, _MM_SHUFFLE(3, 1, 3, 1)));
  const __m128i sum = _mm_add_epi32(_mm_add_epi32(blue_green, red), offset);
  return shift == LUMA_SHIFT ? _mm_srai_epi32(sum, LUMA_SHIFT) : _mm_srai_epi32(sum, CHROMA_SHIFT);
}

inline __m128i luma4(__m128i pixels, __m128i weights, __m128i offset) {
  const __m128i zero = _mm_setzero_si128();
  return weighed(_mm_unpacklo_epi8(pixels, zero), _mm_unpackhi_epi8(pixels, zero), weights, offset, LUMA_SHIFT);
}

int luma_groups_sse2(const Weights& w, const uint32_t* pixels, uint8_t* luma, int count) {
  const __m128i weights = weight_lanes(w);
  const __m128i offset = _mm_set1_epi32(w.offset);
  int i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m128i low =
        _mm_packs_epi32(luma4(load4(pixels + i), weights, offset), luma4(load4(pixels + i + 4), weights, offset));
    const __m128i high =
        _mm_packs_epi32(luma4(load4(pixels + i + 8), weights, offset), luma4(load4(pixels + i + 12), weights, offset));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(luma + i), _mm_packus_epi16(low, high));
  }
  return i;
}

// The channel sums of the two 2 x 2 blocks under four columns of two rows,
// as 16-bit b, g, r, x lanes, one block to each half.
inline __m128i block_sums(__m128i top, __m128i bottom) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i columns_01 = _mm_add_epi16(_mm_unpacklo_epi8(top, zero), _mm_unpacklo_epi8(bottom, zero));
  const __m128i columns_23 = _mm_add_epi16(_mm_unpackhi_epi8(top, zero), _mm_unpackhi_epi8(bottom, zero));
  return _mm_add_epi16(_mm_unpacklo_epi64(columns_01, columns_23), _mm_unpackhi_epi64(columns_01, columns_23));
}

int chroma_groups_sse2(const Matrix& m, const uint32_t* top, const uint32_t* bottom, uint8_t* cb, uint8_t* cr,
                       int count) {
  const __m128i cb_weights = weight_lanes(m.cb);
  const __m128i cr_weights = weight_lanes(m.cr);
  const __m128i offset = _mm_set1_epi32(m.cb.offset);
  int i = 0;
  for (; i + 16 <= count; i += 16) {
    __m128i sums[4];
    for (int k = 0; k < 4; ++k) {
      sums[k] = block_sums(load4(top + i + 4 * k), load4(bottom + i + 4 * k));
    }
    const __m128i cb_samples = _mm_packs_epi32(weighed(sums[0], sums[1], cb_weights, offset, CHROMA_SHIFT),
                                               weighed(sums[2], sums[3], cb_weights, offset, CHROMA_SHIFT));
    const __m128i cr_samples = _mm_packs_epi32(weighed(sums[0], sums[1], cr_weights, offset, CHROMA_SHIFT),
                                               weighed(sums[2], sums[3], cr_weights, offset, CHROMA_SHIFT));
    const __m128i bytes = _mm_packus_epi16(cb_samples, cr_samples);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(cb + i / 2), bytes);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(cr + i / 2), _mm_unpackhi_epi64(bytes, bytes));
  }
  return i;
}

#endif

}  // namespace

void yuv_from_rgb(std::span<const uint32_t> pixels, int width, int height, YuvRange range, YuvPlane luma,
                  YuvPlane blue_difference, YuvPlane red_difference) {
  const Matrix& m = range == YuvRange::full ? FULL : LIMITED;
  LumaGroups luma_groups = no_luma_groups;
  ChromaGroups chroma_groups = no_chroma_groups;
#if TUK_X86_SIMD
  if (simd_level() >= SimdLevel::sse2) {
    luma_groups = luma_groups_sse2;
    chroma_groups = chroma_groups_sse2;
  }
#endif
  const auto luma_row = [&](int y) {
    const uint32_t* row = pixels.data() + static_cast<std::ptrdiff_t>(y) * width;
    uint8_t* out = luma.samples + static_cast<std::ptrdiff_t>(y) * luma.stride;
    for (int x = luma_groups(m.luma, row, out, width); x < width; ++x) {
      out[x] = luma_of(m.luma, row[x]);
    }
  };
  // Two rows at a time, read again for their chroma while they are in the cache.
  for (int y = 0; y < height; y += 2) {
    luma_row(y);
    if (y + 1 < height) {
      luma_row(y + 1);
    }
    const uint32_t* top = pixels.data() + static_cast<std::ptrdiff_t>(y) * width;
    const uint32_t* bottom = y + 1 < height ? top + width : top;
    uint8_t* cb = blue_difference.samples + static_cast<std::ptrdiff_t>(y / 2) * blue_difference.stride;
    uint8_t* cr = red_difference.samples + static_cast<std::ptrdiff_t>(y / 2) * red_difference.stride;
    // The groups cover even numbers of pixels; an odd last column pairs with itself.
    for (int x = chroma_groups(m, top, bottom, cb, cr, width); x < width; x += 2) {
      chroma_of_block(m, top, bottom, x, std::min(x + 1, width - 1), cb[x / 2], cr[x / 2]);
    }
  }
}
