/*
 * Draws one-pixel lines into sr_target with an integer Bresenham walk along whichever axis changes
 * more, and outlines a projected triangle as three such lines. sr_draw_line picks the major axis
 * and gives bresenham a plot lambda that turns (major, minor) back into (x, y) before put stores
 * the pixel through canvas_put_pixel.
 */
#include "render/outline.h"

#include "render/render.h"

#include <cstdlib>
#include <utility>

namespace {

// Steps along the major axis one pixel at a time; plot(major, minor) maps back
// to canvas coordinates. Starts at the end with the smaller major coordinate.
template <class Plot>
void bresenham(int64_t major0, int64_t minor0, int64_t major1, int64_t minor1, Plot&& plot) {
  // Swapping both ends together keeps the walk's major direction positive, so the loop below only
  // ever increments major.
  if (major0 > major1) {
    std::swap(major0, major1);
    std::swap(minor0, minor1);
  }
  const int64_t d_major = major1 - major0;
  const int64_t d_minor = std::abs(minor1 - minor0);
  const int64_t minor_step = d_minor == 0 ? 0 : (minor1 > minor0 ? 1 : -1);
  // Worked case (0, 0) to (4, 1): d_major 4, d_minor 1, error starts at -2 and runs 0, -6, -4, -2,
  // plotting minor 0, 0, 1, 1, 1 for major 0 to 4.
  int64_t error = 2 * d_minor - d_major;
  int64_t minor = minor0;
  plot(major0, minor);
  for (int64_t major = major0; major < major1;) {
    ++major;
    if (error >= 0) {
      minor += minor_step;
      error += 2 * (d_minor - d_major);
    } else {
      error += 2 * d_minor;
    }
    plot(major, minor);
  }
}

void put(int64_t x, int64_t y, uint32_t colour) {
  canvas_put_pixel(sr_target, static_cast<int32_t>(x), static_cast<int32_t>(y), colour);
}

}  // namespace

void sr_draw_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour) {
  // The differences are taken in int64 so that ends far apart in int32 cannot overflow; equal
  // spans (a 45 degree line) take the x-major branch.
  if (std::abs(static_cast<int64_t>(x1) - x0) >= std::abs(static_cast<int64_t>(y1) - y0)) {
    bresenham(x0, y0, x1, y1, [colour](int64_t x, int64_t y) { put(x, y, colour); });
  } else {
    bresenham(y0, x0, y1, x1, [colour](int64_t y, int64_t x) { put(x, y, colour); });
  }
}

void sr_outline_triangle(const RenderTriangle* triangle, uint32_t colour) {
  const auto& c = triangle->corners;
  for (std::size_t k = 0; k < 3; ++k) {
    const RenderVertex& from = c[k];
    const RenderVertex& to = c[(k + 1) % 3];
    sr_draw_line(static_cast<int32_t>(from.sx), static_cast<int32_t>(from.sy), static_cast<int32_t>(to.sx),
                 static_cast<int32_t>(to.sy), colour);
  }
}
