/*
 * Converts rows of 32-bit pixels into the byte layouts of a target surface. convert_select matches
 * a bit depth and red, green and blue masks against a fixed table and returns a row converter.
 * convert_frame runs that converter over a frame: once for the whole frame when both buffers are
 * tightly packed, otherwise row by row. Every converter except convert_copy32 forwards to the form
 * simd_pick returns from its table, which holds scalar, SSE2 and AVX2 versions, or only the scalar
 * one when TUK_X86_SIMD is off.
 */
#include "display/convert.h"

#include "display/convert_forms.h"

#include <cstdint>
#include <cstring>

namespace {

#if TUK_X86_SIMD
constexpr SimdForms<ConvertRowFn> SWAP32{convert_swap32_scalar, convert_swap32_sse2, convert_swap32_avx2};
constexpr SimdForms<ConvertRowFn> RGBA32{convert_rgba32_scalar, convert_rgba32_sse2, convert_rgba32_avx2};
constexpr SimdForms<ConvertRowFn> RGB24{convert_rgb24_scalar, convert_rgb24_sse2, convert_rgb24_avx2};
constexpr SimdForms<ConvertRowFn> BGR24{convert_bgr24_scalar, convert_bgr24_sse2, convert_bgr24_avx2};
constexpr SimdForms<ConvertRowFn> RGB565{convert_rgb565_scalar, convert_rgb565_sse2, convert_rgb565_avx2};
constexpr SimdForms<ConvertRowFn> BGR565{convert_bgr565_scalar, convert_bgr565_sse2, convert_bgr565_avx2};
constexpr SimdForms<ConvertRowFn> RGB555{convert_rgb555_scalar, convert_rgb555_sse2, convert_rgb555_avx2};
constexpr SimdForms<ConvertRowFn> BGR555{convert_bgr555_scalar, convert_bgr555_sse2, convert_bgr555_avx2};
#else
constexpr SimdForms<ConvertRowFn> SWAP32{convert_swap32_scalar};
constexpr SimdForms<ConvertRowFn> RGBA32{convert_rgba32_scalar};
constexpr SimdForms<ConvertRowFn> RGB24{convert_rgb24_scalar};
constexpr SimdForms<ConvertRowFn> BGR24{convert_bgr24_scalar};
constexpr SimdForms<ConvertRowFn> RGB565{convert_rgb565_scalar};
constexpr SimdForms<ConvertRowFn> BGR565{convert_bgr565_scalar};
constexpr SimdForms<ConvertRowFn> RGB555{convert_rgb555_scalar};
constexpr SimdForms<ConvertRowFn> BGR555{convert_bgr555_scalar};
#endif

}  // namespace

void convert_block_copy(void* destination, const void* source, std::size_t byte_count) {
  std::memcpy(destination, source, byte_count);
}

void convert_frame(ConvertRowFn converter, int32_t bytes_per_pixel, const uint8_t* source, int32_t source_stride,
                   uint8_t* destination, int32_t destination_pitch, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) {
    return;
  }
  // Tightly packed means 4 source bytes and bytes_per_pixel destination bytes per pixel with no
  // row padding. For example, 640 x 480 to a 16-bit surface with stride 2560 and pitch 1280
  // becomes one call of 307200 pixels. The total must also fit the int32 count parameter.
  if (source_stride == width * 4 && destination_pitch == width * bytes_per_pixel &&
      static_cast<int64_t>(width) * height <= INT32_MAX) {
    converter(reinterpret_cast<const uint32_t*>(source), destination, width * height);
    return;
  }
  for (int32_t row = 0; row < height; ++row) {
    // Row offsets are computed in ptrdiff_t so that stride times row cannot overflow int32 on tall
    // frames.
    converter(reinterpret_cast<const uint32_t*>(source + static_cast<std::ptrdiff_t>(row) * source_stride),
              destination + static_cast<std::ptrdiff_t>(row) * destination_pitch, width);
  }
}

void convert_copy32(const uint32_t* source, uint8_t* destination, int32_t count) {
  // The count is widened to size_t before it is multiplied by 4.
  convert_block_copy(destination, source, static_cast<std::size_t>(count) * 4);
}

void convert_swap32(const uint32_t* source, uint8_t* destination, int32_t count) {
  simd_pick(SWAP32)(source, destination, count);
}
void convert_rgba32(const uint32_t* source, uint8_t* destination, int32_t count) {
  simd_pick(RGBA32)(source, destination, count);
}
void convert_rgb24(const uint32_t* source, uint8_t* destination, int32_t count) {
  simd_pick(RGB24)(source, destination, count);
}
void convert_bgr24(const uint32_t* source, uint8_t* destination, int32_t count) {
  simd_pick(BGR24)(source, destination, count);
}
void convert_rgb565(const uint32_t* source, uint8_t* destination, int32_t count) {
  simd_pick(RGB565)(source, destination, count);
}
void convert_bgr565(const uint32_t* source, uint8_t* destination, int32_t count) {
  simd_pick(BGR565)(source, destination, count);
}
void convert_rgb555(const uint32_t* source, uint8_t* destination, int32_t count) {
  simd_pick(RGB555)(source, destination, count);
}
void convert_bgr555(const uint32_t* source, uint8_t* destination, int32_t count) {
  simd_pick(BGR555)(source, destination, count);
}

ConvertRowFn convert_select(int32_t bits, uint32_t red_mask, uint32_t green_mask, uint32_t blue_mask) {
  struct Entry {
    int32_t bits;
    uint32_t red_mask, green_mask, blue_mask;
    ConvertRowFn converter;
  };
  static constexpr Entry TABLE[] = {
      {32, 0x00FF0000, 0x0000FF00, 0x000000FF, convert_copy32},
      {32, 0x000000FF, 0x0000FF00, 0x00FF0000, convert_swap32},
      {24, 0xFF0000, 0x00FF00, 0x0000FF, convert_rgb24},
      {24, 0x0000FF, 0x00FF00, 0xFF0000, convert_bgr24},
      {16, 0xF800, 0x07E0, 0x001F, convert_rgb565},
      {16, 0x001F, 0x07E0, 0xF800, convert_bgr565},
      {16, 0x7C00, 0x03E0, 0x001F, convert_rgb555},
      {16, 0x001F, 0x03E0, 0x7C00, convert_bgr555},
  };
  // The first entry matching all four fields wins, and no alpha mask is compared. An unlisted
  // format returns nullptr, which callers must test before passing it to convert_frame.
  for (const Entry& entry : TABLE) {
    if (entry.bits == bits && entry.red_mask == red_mask && entry.green_mask == green_mask &&
        entry.blue_mask == blue_mask) {
      return entry.converter;
    }
  }
  return nullptr;
}
