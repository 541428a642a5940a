#pragma once

// Pictures in floating point, composited with coverage masks, and turned into
// the demo's 0xAARRGGBB canvases at the end.

#include "canvas/canvas.h"
#include "tools/datagen/raster.h"

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

// A straight (not premultiplied) colour, channels 0 to 1.
struct Rgba {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 0;
};

// 0xRRGGBB with the given opacity.
constexpr Rgba rgb(uint32_t hex, float alpha = 1.0f) {
  return {static_cast<float>((hex >> 16) & 0xFF) / 255.0f, static_cast<float>((hex >> 8) & 0xFF) / 255.0f,
          static_cast<float>(hex & 0xFF) / 255.0f, alpha};
}
Rgba rgba_mix(Rgba from, Rgba to, float t);

// The colour of a paint at a point of the picture.
using Paint = std::function<Rgba(double x, double y)>;
using GradientStops = std::vector<std::pair<float, Rgba>>;

Paint paint_solid(Rgba colour);
// Colour stops at positions 0..1 along the line from one point to the other.
Paint paint_linear(Vec2 from, Vec2 to, GradientStops stops);
// Stops from the centre (0) out to the radius (1).
Paint paint_radial(Vec2 centre, double radius, GradientStops stops);

class Picture {
 public:
  Picture(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }

  // Source-over compositing of the paint wherever the mask covers, scaled by opacity.
  void fill(const Mask& mask, const Paint& paint, float opacity = 1.0f);
  void fill(const Path& path, const Paint& paint, float opacity = 1.0f);
  // Another picture composited over this one with its top-left corner at (x, y).
  void draw(const Picture& other, int x, int y);
  // An approximately Gaussian blur of the given standard deviation in pixels;
  // the picture is taken to go on past its border, so its edges keep their level.
  void blur(double sigma);
  // Keeps only what the mask covers.
  void clip(const Mask& mask);
  // The opacity of every pixel.
  Mask alpha() const;
  // The straight colour of a pixel.
  Rgba at(int x, int y) const;

  // The picture as pixels; without alpha it is first flattened onto the background.
  OwnedCanvas to_canvas() const;
  OwnedCanvas to_opaque_canvas(Rgba background) const;

 private:
  struct Premultiplied {
    float r = 0, g = 0, b = 0, a = 0;
  };
  const Premultiplied& pixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
  Premultiplied& pixel(int x, int y) { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }

  int width_;
  int height_;
  std::vector<Premultiplied> pixels_;
};

// A canvas with alpha whose every pixel has the colour and the mask as opacity.
OwnedCanvas canvas_from_mask(const Mask& mask, Rgba colour);

// A rectangle of whole pixels.
struct PixelArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// Shrinks an area of the source into the smaller target: every target pixel
// averages the source area it covers. The result is opaque.
void picture_reduce(const Canvas& source, PixelArea area, Canvas& target);
