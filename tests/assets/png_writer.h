#pragma once

#include "assets/asset.h"

#include <png.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// A small picture described sample by sample, for writing test PNGs with libpng.
struct PngPicture {
  int32_t width = 0;
  int32_t height = 0;
  int color_type = PNG_COLOR_TYPE_RGB;
  int bit_depth = 8;
  bool interlaced = false;
  std::vector<uint16_t> samples;            // row-major, every channel of every pixel
  std::vector<png_color> palette;           // PLTE of a palette picture
  std::vector<uint8_t> palette_alpha;       // tRNS of a palette picture
  std::optional<png_color_16> transparent;  // tRNS colour key of a grey or truecolour picture
};

// Samples per pixel of a PNG colour type (a palette index counts as one).
int png_channel_count(int color_type);

// The picture as a PNG file; aborts the test program if libpng refuses it.
std::vector<uint8_t> png_write_picture(const PngPicture& picture);

// One chunk with its length and CRC.
std::vector<uint8_t> png_chunk(std::string_view type, std::span<const uint8_t> data);

// The signature, an IHDR with the given fields, an empty IDAT and IEND: a
// header that libpng reads whole, with no pixel data behind it.
std::vector<uint8_t> png_header_only(uint32_t width, uint32_t height, uint8_t bit_depth, uint8_t color_type);

// Offset of the first chunk of the given type (its length field), or -1.
int64_t png_find_chunk(std::span<const uint8_t> file, std::string_view type);

// A blob holding a fresh copy of the bytes, as asset_load would give it.
AssetBlob blob_from_bytes(const char* name, std::span<const uint8_t> bytes);
