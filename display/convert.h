#pragma once

#include <cstddef>
#include <cstdint>

// Turns `count` framebuffer pixels 0xAARRGGBB into the display's format,
// written contiguously at `destination` (4, 3 or 2 bytes a pixel, any
// alignment). Channels are narrowed by dropping low bits, never rounded.
// Each call takes the form simd_level() allows (platform/simd.h,
// display/convert_forms.h); every level's form writes the same bytes.
using ConvertRowFn = void (*)(const uint32_t* source, uint8_t* destination, int32_t count);

// 32 bits, same order: the word unchanged, alpha included.
void convert_copy32(const uint32_t* source, uint8_t* destination, int32_t count);
// 32 bits, red and blue exchanged: B << 16 | G << 8 | R, top byte 0.
void convert_swap32(const uint32_t* source, uint8_t* destination, int32_t count);
// 32 bits, red and blue exchanged and alpha opaque: the bytes R, G, B, 255,
// as a web page's canvas takes them (no display format asks for it).
void convert_rgba32(const uint32_t* source, uint8_t* destination, int32_t count);
// 24 bits: the bytes B, G, R.
void convert_rgb24(const uint32_t* source, uint8_t* destination, int32_t count);
// 24 bits: the bytes R, G, B.
void convert_bgr24(const uint32_t* source, uint8_t* destination, int32_t count);
// 16 bits 5-6-5: red high, or blue high.
void convert_rgb565(const uint32_t* source, uint8_t* destination, int32_t count);
void convert_bgr565(const uint32_t* source, uint8_t* destination, int32_t count);
// 16 bits 5-5-5 with bit 15 clear: red high, or blue high.
void convert_rgb555(const uint32_t* source, uint8_t* destination, int32_t count);
void convert_bgr555(const uint32_t* source, uint8_t* destination, int32_t count);

// The converter for a display format given by its bits per pixel and colour
// masks (an alpha mask is not looked at), or null when none serves it.
ConvertRowFn convert_select(int32_t bits, uint32_t red_mask, uint32_t green_mask, uint32_t blue_mask);

// Plain memory copy (the C library's, which picks the fastest way for the size).
void convert_block_copy(void* destination, const void* source, std::size_t byte_count);

// Converts `height` rows of `width` pixels: source rows `source_stride` bytes
// apart, destination rows `destination_pitch` bytes apart, `bytes_per_pixel`
// bytes a pixel at the destination. When the rows are contiguous on both
// sides the frame is one long row and takes one converter call.
void convert_frame(ConvertRowFn converter, int32_t bytes_per_pixel, const uint8_t* source, int32_t source_stride,
                   uint8_t* destination, int32_t destination_pitch, int32_t width, int32_t height);
