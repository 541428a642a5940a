/*
 * Converts rows of 32-bit pixels to luma and to 2 x 2-subsampled Cb and Cr with SSE2, sixteen
 * pixels per pass, and hands any leftover tail to yuv_luma_pixels or yuv_chroma_pixels, starting
 * at the first index the loop did not reach. Bytes are widened to 16-bit lanes, weighed by one
 * multiply-add, shifted, and narrowed back to bytes with saturation.
 */
#include "platform/yuv_forms.h"

#if TUK_X86_SIMD

#include <emmintrin.h>

namespace {

inline __m128i load4(const uint32_t* pixels) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels)); }

// Lanes b, g, r, 0 twice: the weights in the order a pixel's bytes lie.
inline __m128i weight_lanes(const YuvWeights& w) {
  return _mm_setr_epi16(static_cast<int16_t>(w.b), static_cast<int16_t>(w.g), static_cast<int16_t>(w.r), 0,
                        static_cast<int16_t>(w.b), static_cast<int16_t>(w.g), static_cast<int16_t>(w.r), 0);
}

// Two registers of two pixels each, as 16-bit b, g, r, x lanes, weighed: four
// sums of the four pixels, shifted down.
inline __m128i weighed(__m128i first_two, __m128i last_two, __m128i weights, __m128i offset, int shift) {
  const __m128 first = _mm_castsi128_ps(_mm_madd_epi16(first_two, weights));  // b g sum, r, for two pixels
  const __m128 last = _mm_castsi128_ps(_mm_madd_epi16(last_two, weights));
  // Lanes 0 and 2 of each multiply-add result hold blue-plus-green sums and lanes 1 and 3 hold red
  // terms, so these two shuffles line up all four pixels for a single add.
  const __m128i blue_green = _mm_castps_si128(_mm_shuffle_ps(first, last, _MM_SHUFFLE(2, 0, 2, 0)));
  const __m128i red = _mm_castps_si128(_mm_shuffle_ps(first, last, _MM_SHUFFLE(3, 1, 3, 1)));
  const __m128i sum = _mm_add_epi32(_mm_add_epi32(blue_green, red), offset);
  // Any shift other than YUV_LUMA_SHIFT counts as YUV_CHROMA_SHIFT. The arithmetic shift keeps
  // negative sums negative, and the later packs clamp them to 0.
  return shift == YUV_LUMA_SHIFT ? _mm_srai_epi32(sum, YUV_LUMA_SHIFT) : _mm_srai_epi32(sum, YUV_CHROMA_SHIFT);
}

inline __m128i luma4(__m128i pixels, __m128i weights, __m128i offset) {
  const __m128i zero = _mm_setzero_si128();
  // The low unpack widens pixels 0 and 1 and the high unpack widens 2 and 3, which keeps the sums
  // in pixel order.
  return weighed(_mm_unpacklo_epi8(pixels, zero), _mm_unpackhi_epi8(pixels, zero), weights, offset, YUV_LUMA_SHIFT);
}

// The channel sums of the two 2 x 2 blocks under four columns of two rows,
// as 16-bit b, g, r, x lanes, one block to each half.
inline __m128i block_sums(__m128i top, __m128i bottom) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i columns_01 = _mm_add_epi16(_mm_unpacklo_epi8(top, zero), _mm_unpacklo_epi8(bottom, zero));
  const __m128i columns_23 = _mm_add_epi16(_mm_unpackhi_epi8(top, zero), _mm_unpackhi_epi8(bottom, zero));
  // Adding the 64-bit halves pairs column 0 with 1 and column 2 with 3; a channel sum reaches at
  // most 4 x 255 = 1020.
  return _mm_add_epi16(_mm_unpacklo_epi64(columns_01, columns_23), _mm_unpackhi_epi64(columns_01, columns_23));
}

}  // namespace

void yuv_luma_row_sse2(const YuvWeights& w, const uint32_t* pixels, uint8_t* luma, int count) {
  const __m128i weights = weight_lanes(w);
  const __m128i offset = _mm_set1_epi32(w.offset);
  int i = 0;
  // With count 37 the loop covers pixels 0 to 31 and the call below does 32 to 36; counts under 16
  // go wholly to the scalar call.
  for (; i + 16 <= count; i += 16) {
    const __m128i low =
        _mm_packs_epi32(luma4(load4(pixels + i), weights, offset), luma4(load4(pixels + i + 4), weights, offset));
    const __m128i high =
        _mm_packs_epi32(luma4(load4(pixels + i + 8), weights, offset), luma4(load4(pixels + i + 12), weights, offset));
    // A signed pack followed by an unsigned pack clamps every luma value to 0..255, in pixel
    // order.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(luma + i), _mm_packus_epi16(low, high));
  }
  yuv_luma_pixels(w, pixels, luma, i, count);
}

void yuv_chroma_row_sse2(const YuvMatrix& m, const uint32_t* top, const uint32_t* bottom, uint8_t* cb, uint8_t* cr,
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
    const __m128i cb_samples = _mm_packs_epi32(weighed(sums[0], sums[1], cb_weights, offset, YUV_CHROMA_SHIFT),
                                               weighed(sums[2], sums[3], cb_weights, offset, YUV_CHROMA_SHIFT));
    const __m128i cr_samples = _mm_packs_epi32(weighed(sums[0], sums[1], cr_weights, offset, YUV_CHROMA_SHIFT),
                                               weighed(sums[2], sums[3], cr_weights, offset, YUV_CHROMA_SHIFT));
    const __m128i bytes = _mm_packus_epi16(cb_samples, cr_samples);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(cb + i / 2), bytes);
    // Packing left the eight Cb bytes in the low half and the eight Cr bytes in the high half;
    // each 2 x 2 block spans two columns, hence the index i / 2.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(cr + i / 2), _mm_unpackhi_epi64(bytes, bytes));
  }
  yuv_chroma_pixels(m, top, bottom, cb, cr, i, count);
}

#endif
