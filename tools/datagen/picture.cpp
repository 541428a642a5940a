/*
 * Implements Picture, a float image that stores its pixels premultiplied. fill and draw composite
 * onto it source-over, blur works through one Mask per channel, and the to_canvas methods pack it
 * into 0xAARRGGBB canvases. Paints are closures that return a straight colour for a pixel-centre
 * position, with gradients looked up in their stops. picture_reduce shrinks part of an existing
 * canvas by area averaging.
 */
#include "tools/datagen/picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// The stops must be non-empty and sorted by position. Anything before the first stop takes its
// colour, and anything past the last takes the last colour. For stops {0, A}, {1, B} at t = 0.25,
// the result is rgba_mix(A, B, 0.25).
Rgba sample_stops(const GradientStops& stops, double t) {
  if (t <= stops.front().first) {
    return stops.front().second;
  }
  for (std::size_t i = 1; i < stops.size(); ++i) {
    if (t <= stops[i].first) {
      const double span = stops[i].first - stops[i - 1].first;
      // Two stops at the same position give local 1, so the later colour starts there as a hard
      // edge.
      const double local = span > 0 ? (t - stops[i - 1].first) / span : 1.0;
      return rgba_mix(stops[i - 1].second, stops[i].second, static_cast<float>(local));
    }
  }
  return stops.back().second;
}

// Values are clamped to 0..1 and rounded, so 0.5 gives lround(127.5) = 128.
int to_byte(float value) { return static_cast<int>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

// Straight linear interpolation per channel. t is not clamped.
Rgba rgba_mix(Rgba from, Rgba to, float t) {
  return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
          from.a + (to.a - from.a) * t};
}

Paint paint_solid(Rgba colour) {
  return [colour](double, double) { return colour; };
}

Paint paint_linear(Vec2 from, Vec2 to, GradientStops stops) {
  const Vec2 axis = to - from;
  const double length_squared = axis.x * axis.x + axis.y * axis.y;
  return [=, stops = std::move(stops)](double x, double y) {
    // The point is projected onto the axis and divided by the axis length squared, so from gives 0
    // and to gives 1. For example, with from (0,0) and to (0,184), a point at y = 92 gives 0.5.
    const double t = ((x - from.x) * axis.x + (y - from.y) * axis.y) / length_squared;
    return sample_stops(stops, t);
  };
}

Paint paint_radial(Vec2 centre, double radius, GradientStops stops) {
  return [=, stops = std::move(stops)](double x, double y) {
    return sample_stops(stops, std::hypot(x - centre.x, y - centre.y) / radius);
  };
}

Picture::Picture(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {}

void Picture::fill(const Mask& mask, const Paint& paint, float opacity) {
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      // Pixels with no coverage are skipped without calling the paint.
      const float coverage = mask.at(x, y) * opacity;
      if (coverage <= 0) {
        continue;
      }
      // Colours are sampled at pixel centres.
      const Rgba colour = paint(x + 0.5, y + 0.5);
      // Source-over onto a premultiplied destination. Half-covered opaque white over an empty
      // pixel gives r = 0.5 and a = 0.5.
      const float a = colour.a * coverage;
      Premultiplied& p = pixel(x, y);
      p.r = colour.r * a + p.r * (1 - a);
      p.g = colour.g * a + p.g * (1 - a);
      p.b = colour.b * a + p.b * (1 - a);
      p.a = a + p.a * (1 - a);
    }
  }
}

void Picture::fill(const Path& path, const Paint& paint, float opacity) {
  fill(raster_fill(path, width_, height_), paint, opacity);
}

void Picture::draw(const Picture& other, int x0, int y0) {
  // The loops cover only the overlap of the two pictures, so the offsets may be negative or run
  // past the edge.
  for (int y = std::max(0, y0); y < std::min(height_, y0 + other.height_); ++y) {
    for (int x = std::max(0, x0); x < std::min(width_, x0 + other.width_); ++x) {
      const Premultiplied& s = other.pixel(x - x0, y - y0);
      Premultiplied& d = pixel(x, y);
      // The source is already premultiplied, so it is added without being weighted by its alpha.
      d.r = s.r + d.r * (1 - s.a);
      d.g = s.g + d.g * (1 - s.a);
      d.b = s.b + d.b * (1 - s.a);
      d.a = s.a + d.a * (1 - s.a);
    }
  }
}

void Picture::blur(double sigma) {
  // Premultiplied channels blur independently without dark fringes.
  std::array<Mask, 4> channels;
  for (Mask& channel : channels) {
    channel = Mask(width_, height_);
  }
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const Premultiplied& p = pixel(x, y);
      channels[0].at(x, y) = p.r;
      channels[1].at(x, y) = p.g;
      channels[2].at(x, y) = p.b;
      channels[3].at(x, y) = p.a;
    }
  }
  for (Mask& channel : channels) {
    mask_blur(channel, sigma, BlurEdges::continued);
  }
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      pixel(x, y) = {channels[0].at(x, y), channels[1].at(x, y), channels[2].at(x, y), channels[3].at(x, y)};
    }
  }
}

void Picture::clip(const Mask& mask) {
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const float keep = mask.at(x, y);
      Premultiplied& p = pixel(x, y);
      // Scaling all four premultiplied channels lowers the opacity but keeps the straight colour.
      p = {p.r * keep, p.g * keep, p.b * keep, p.a * keep};
    }
  }
}

Mask Picture::alpha() const {
  Mask mask(width_, height_);
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      mask.at(x, y) = pixel(x, y).a;
    }
  }
  return mask;
}

Rgba Picture::at(int x, int y) const {
  const Premultiplied& p = pixel(x, y);
  // A zero alpha returns transparent black instead of dividing by zero.
  if (p.a <= 0) {
    return {};
  }
  return {p.r / p.a, p.g / p.a, p.b / p.a, p.a};
}

OwnedCanvas Picture::to_canvas() const {
  OwnedCanvas canvas(canvas_create(width_, height_));
  canvas->has_alpha = 1;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const Rgba c = at(x, y);
      // Alpha is rounded first: below about 0.002 it becomes 0, and the whole pixel is stored as
      // 0.
      const int alpha = to_byte(c.a);
      // Fully transparent pixels carry no colour; zeros also compress best.
      canvas_put_pixel(canvas.get(), x, y,
                       alpha == 0 ? 0u : canvas_pack(to_byte(c.r), to_byte(c.g), to_byte(c.b), alpha));
    }
  }
  return canvas;
}

OwnedCanvas Picture::to_opaque_canvas(Rgba background) const {
  OwnedCanvas canvas(canvas_create(width_, height_));
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const Premultiplied& p = pixel(x, y);
      // Flattening adds the background wherever the pixel lets it through (1 − a). The
      // background's own alpha is ignored, and the result is fully opaque.
      canvas_put_pixel(canvas.get(), x, y,
                       canvas_pack(to_byte(p.r + background.r * (1 - p.a)), to_byte(p.g + background.g * (1 - p.a)),
                                   to_byte(p.b + background.b * (1 - p.a)), 255));
    }
  }
  return canvas;
}

OwnedCanvas canvas_from_mask(const Mask& mask, Rgba colour) {
  OwnedCanvas canvas(canvas_create(mask.width, mask.height));
  canvas->has_alpha = 1;
  for (int y = 0; y < mask.height; ++y) {
    for (int x = 0; x < mask.width; ++x) {
      canvas_put_pixel(canvas.get(), x, y,
                       canvas_pack(to_byte(colour.r), to_byte(colour.g), to_byte(colour.b), to_byte(mask.at(x, y))));
    }
  }
  return canvas;
}

void picture_reduce(const Canvas& source, PixelArea area, Canvas& target) {
  // step is source pixels per target pixel. For example, an area 300 wide into a target 200 wide
  // gives 1.5.
  const double step_x = static_cast<double>(area.width) / target.width;
  const double step_y = static_cast<double>(area.height) / target.height;
  // Weights of the source columns (rows) under one target column (row).
  const auto spans = [](int first, int count, double step) {
    std::vector<std::vector<std::pair<int, double>>> weights(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      const double from = i * step;
      const double to = from + step;
      for (int s = static_cast<int>(from); s < to; ++s) {
        const double overlap = std::min<double>(s + 1, to) - std::max<double>(s, from);
        if (overlap > 1e-9) {
          weights[static_cast<std::size_t>(i)].push_back({first + s, overlap / step});
        }
      }
    }
    return weights;
  };
  const auto columns = spans(area.x, target.width, step_x);
  const auto rows = spans(area.y, target.height, step_y);
  for (int y = 0; y < target.height; ++y) {
    for (int x = 0; x < target.width; ++x) {
      double sum[3] = {0, 0, 0};
      for (const auto& [sy, wy] : rows[static_cast<std::size_t>(y)]) {
        for (const auto& [sx, wx] : columns[static_cast<std::size_t>(x)]) {
          // Shifts of 16, 8 and 0 pick red, green and blue out of 0xAARRGGBB. The source alpha is
          // ignored.
          const uint32_t p = source.pixels[static_cast<std::size_t>(sy) * source.width + sx];
          for (int c = 0; c < 3; ++c) {
            sum[c] += wx * wy * ((p >> (16 - 8 * c)) & 0xFF);
          }
        }
      }
      const auto byte = [](double v) { return static_cast<int>(std::lround(v)); };
      // Each sum is a weighted average of 0..255 values, so the rounded byte stays in range.
      canvas_put_pixel(target, x, y, canvas_pack(byte(sum[0]), byte(sum[1]), byte(sum[2]), 255));
    }
  }
}
