#pragma once

#include "canvas/canvas.h"

#include <cstdint>

// A canvas of the given size with every pixel set to `fill`.
inline OwnedCanvas filled_canvas(int32_t width, int32_t height, uint32_t fill, int32_t has_alpha = 0) {
  OwnedCanvas canvas(canvas_create(width, height));
  canvas->has_alpha = has_alpha;
  canvas_fill(canvas.get(), fill);
  return canvas;
}

inline uint32_t& pixel(const Canvas& canvas, int32_t x, int32_t y) {
  return canvas.pixels[static_cast<int64_t>(y) * canvas.width + x];
}

// A pixel that tells where it came from: its coordinates in the colour
// bytes, the given alpha on top.
constexpr uint32_t coordinate_pixel(int32_t x, int32_t y, uint32_t alpha = 0xFF) {
  return (alpha << 24) | (static_cast<uint32_t>(y & 0xFFF) << 12) | static_cast<uint32_t>(x & 0xFFF);
}

// A canvas whose every pixel is its own coordinate_pixel.
inline OwnedCanvas coordinate_canvas(int32_t width, int32_t height, uint32_t alpha = 0xFF, int32_t has_alpha = 0) {
  OwnedCanvas canvas(canvas_create(width, height));
  canvas->has_alpha = has_alpha;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      pixel(canvas.get(), x, y) = coordinate_pixel(x, y, alpha);
    }
  }
  return canvas;
}
