#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// JPEG pictures written by libjpeg in any layout, for tests and the fuzzer's
// seeds.

struct JpegLayout {
  const char* name;
  int components;      // 1: grey, 3: YCbCr
  int luma_h, luma_v;  // sampling factors of Y; Cb and Cr have 1 x 1
};

inline constexpr JpegLayout JPEG_420{"4:2:0", 3, 2, 2};
inline constexpr JpegLayout JPEG_422{"4:2:2", 3, 2, 1};
inline constexpr JpegLayout JPEG_440{"4:4:0", 3, 1, 2};
inline constexpr JpegLayout JPEG_444{"4:4:4", 3, 1, 1};
inline constexpr JpegLayout JPEG_GREY{"grey", 1, 1, 1};
inline constexpr JpegLayout JPEG_411{"4:1:1", 3, 4, 1};

struct JpegEncoding {
  int width = 16;
  int height = 16;
  JpegLayout layout = JPEG_420;
  int quality = 95;
  bool progressive = false;
};

// The colour 0xRRGGBB at a pixel (its low byte for a grey picture).
using JpegColour = std::function<uint32_t(int x, int y)>;

std::vector<uint8_t> jpeg_encode(const JpegEncoding& encoding, const JpegColour& colour);
