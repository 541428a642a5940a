#pragma once

// Triangle set-up for the rasterisers: the corners sorted by their first
// row, the rejections, the slopes, and the pre-stepped edges of both halves.
// All of it runs once per triangle; render/raster.cpp hands the halves to the
// span routines.

#include "render/raster.h"
#include "render/vertex.h"

#include <array>
#include <cstddef>
#include <cstdint>

// The rows of one triangle half between its edges, as a span job takes them.
struct TriangleHalf {
  SpanEdge left;
  SpanEdge right;
  int32_t first_row;
  int32_t row_count;
};

struct TriangleSetup {
  std::array<TriangleHalf, 2> halves;  // the halves that have rows, the upper one first; the rest unset
  int half_count = 0;                  // 0 when the triangle is rejected
  std::array<int32_t, 4> dt_dx{};      // 16.16 changes per pixel: du/dx, dv/dx, du1/dx, dv1/dx
};

// The texture coordinates carried along the edges: u and v of unit 0, or of both units.
inline constexpr std::size_t SR_SINGLE_TEXTURE_COORDS = 2;
inline constexpr std::size_t SR_DUAL_TEXTURE_COORDS = 4;

// Sets up a projected triangle, carrying CoordCount texture coordinates. A triangle of less than half a pixel
// of area, with no row, or whose middle corner lies within 0.1 pixel of the
// long edge gives no half.
template <std::size_t CoordCount>
TriangleSetup sr_set_up_triangle(const RenderTriangle& triangle);
