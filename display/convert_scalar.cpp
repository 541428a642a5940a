/*
 * Runs each layout's shared per-pixel formula from convert_forms.h over the whole row, from pixel
 * 0 up to count, with no vector code. These are the bytes the SSE2 and AVX2 forms must reproduce.
 * A count of zero or less writes nothing, and any destination alignment works because every
 * formula stores byte by byte.
 */
#include "display/convert_forms.h"

// The scalar forms, one pixel at a time.
void convert_swap32_scalar(const uint32_t* source, uint8_t* destination, int32_t count) {
  convert_pixels<put_swap32, 4>(source, destination, 0, count);
}
void convert_rgba32_scalar(const uint32_t* source, uint8_t* destination, int32_t count) {
  convert_pixels<put_rgba32, 4>(source, destination, 0, count);
}
void convert_rgb24_scalar(const uint32_t* source, uint8_t* destination, int32_t count) {
  convert_pixels<put_rgb24, 3>(source, destination, 0, count);
}
void convert_bgr24_scalar(const uint32_t* source, uint8_t* destination, int32_t count) {
  convert_pixels<put_bgr24, 3>(source, destination, 0, count);
}
void convert_rgb565_scalar(const uint32_t* source, uint8_t* destination, int32_t count) {
  convert_pixels<put_rgb565, 2>(source, destination, 0, count);
}
void convert_bgr565_scalar(const uint32_t* source, uint8_t* destination, int32_t count) {
  convert_pixels<put_bgr565, 2>(source, destination, 0, count);
}
void convert_rgb555_scalar(const uint32_t* source, uint8_t* destination, int32_t count) {
  convert_pixels<put_rgb555, 2>(source, destination, 0, count);
}
void convert_bgr555_scalar(const uint32_t* source, uint8_t* destination, int32_t count) {
  convert_pixels<put_bgr555, 2>(source, destination, 0, count);
}
