/*
 * Converts a picture to I420. The row kernels are picked once per call, and then the rows are
 * walked in pairs: each pair gets its two luma rows and one row of each chroma plane.
 */
#include "platform/yuv.h"

#include "platform/yuv_forms.h"

#include <cstddef>

namespace {

#if TUK_X86_SIMD
// No AVX2 form is given, so simd_pick falls back to the SSE2 form at the avx2 level.
constexpr SimdForms<YuvLumaRow> LUMA_ROW{yuv_luma_row_scalar, yuv_luma_row_sse2};
constexpr SimdForms<YuvChromaRow> CHROMA_ROW{yuv_chroma_row_scalar, yuv_chroma_row_sse2};
#else
constexpr SimdForms<YuvLumaRow> LUMA_ROW{yuv_luma_row_scalar};
constexpr SimdForms<YuvChromaRow> CHROMA_ROW{yuv_chroma_row_scalar};
#endif

}  // namespace

void yuv_from_rgb(std::span<const uint32_t> pixels, int width, int height, YuvRange range, YuvPlane luma,
                  YuvPlane blue_difference, YuvPlane red_difference) {
  const YuvMatrix& m = range == YuvRange::full ? YUV_FULL : YUV_LIMITED;
  const YuvLumaRow luma_row = simd_pick(LUMA_ROW);
  const YuvChromaRow chroma_row = simd_pick(CHROMA_ROW);
  const auto row_of = [&](int y) { return pixels.data() + static_cast<std::ptrdiff_t>(y) * width; };
  // Two rows at a time, read again for their chroma while they are in the cache.
  for (int y = 0; y < height; y += 2) {
    const uint32_t* top = row_of(y);
    // At an odd height the last row pairs with itself: height 5 gives the pairs (0,1), (2,3) and
    // (4,4), which is three chroma rows.
    const uint32_t* bottom = y + 1 < height ? row_of(y + 1) : top;
    luma_row(m.luma, top, luma.samples + static_cast<std::ptrdiff_t>(y) * luma.stride, width);
    if (y + 1 < height) {
      luma_row(m.luma, bottom, luma.samples + static_cast<std::ptrdiff_t>(y + 1) * luma.stride, width);
    }
    chroma_row(m, top, bottom, blue_difference.samples + static_cast<std::ptrdiff_t>(y / 2) * blue_difference.stride,
               red_difference.samples + static_cast<std::ptrdiff_t>(y / 2) * red_difference.stride, width);
  }
}
