#pragma once

// The two texture-mapping rasterisers: a projected triangle is split at its
// middle vertex and filled row by row in 16.16 fixed point, with affine
// texture coordinates, into sr_target.

#include "canvas/canvas.h"
#include "render/vertex.h"

#include <array>
#include <cstdint>

inline constexpr int32_t SR_FIXED_OUT_OF_RANGE = 0x7FFF0000;

// r as 16.16 fixed point, truncated toward zero; values outside (-32768, 32768)
// and NaN give SR_FIXED_OUT_OF_RANGE (+32767).
constexpr int32_t sr_to_fixed(double r) {
  if (r > -32768.0 && r < 32768.0) {
    return static_cast<int32_t>(r * 65536.0);
  }
  return SR_FIXED_OUT_OF_RANGE;
}

// The smallest integer not below the 16.16 value f.
constexpr int32_t sr_fixed_ceil(int64_t f) { return static_cast<int32_t>((f + 0xFFFF) >> 16); }

// Stepping state of one edge: 16.16 values held in floats (24 significant
// bits), each followed by its change per row. No member initialisers: the
// set-up would clear both halves of every triangle before writing them
// (6 % of the snowfall); write `SpanEdge e{}` where zeros are meant.
struct SpanEdge {
  float u;  // texture 0 column
  float du_dy;
  float v;  // texture 0 row
  float dv_dy;
  float u1;  // texture 1 column
  float du1_dy;
  float v1;  // texture 1 row
  float dv1_dy;
  float x;  // edge position in the current row
  float dx_dy;
};

// Rows of one triangle half for a span routine. Only x and dx_dy of the right
// edge are read; every row's texture coordinates start from the left edge.
// The rows and columns must lie inside sr_target.
struct SpanJob {
  SpanEdge left;
  SpanEdge right;
  int32_t first_row = 0;
  int32_t row_count = 0;
  int32_t du_dx = 0;  // 16.16 change per pixel
  int32_t dv_dx = 0;
  Canvas texture;
};

struct DualSpanJob {
  SpanEdge left;
  SpanEdge right;
  int32_t first_row = 0;
  int32_t row_count = 0;
  int32_t du_dx = 0;
  int32_t dv_dx = 0;
  int32_t du1_dx = 0;
  int32_t dv1_dx = 0;
  Canvas texture0;
  Canvas texture1;
};

// Every corner strictly inside sr_target: 0 < sx < width - 1 and
// 0 < sy < height - 1 (false for NaN), which keeps every pixel the
// rasterisers write inside the target.
bool sr_lies_inside_target(const RenderTriangle& triangle);

// Fills the triangle with the texture, written as it is while
// sr_framebuffer_combine_mode is SR_COMBINE_OFF and combined with the canvas
// otherwise. Texel (column c, row r) is pixel (r x width + c) modulo the
// texture's pixel count. Draws nothing unless every corner lies strictly
// inside sr_target (0 < sx < width - 1, 0 < sy < height - 1) and the texture
// has pixels.
void sr_raster_triangle(Canvas texture, const RenderTriangle* triangle);

// The same with two textures, merged per pixel under sr_texture_combine_mode
// before they meet the canvas. Kept, but the demo never binds a second texture.
void sr_raster_triangle_dual(Canvas texture0, Canvas texture1, const RenderTriangle* triangle);

// Single-texture fills set up ahead of their drawing: the set-up of later
// triangles then overlaps the drawing of earlier ones (the flush queues its
// fills). The framebuffer mode counts as it is when a triangle is queued. The
// spans are drawn in the order they were queued, when the queue is full and
// at sr_draw_fill_queue; the canvas must not change otherwise while spans wait.
struct QueuedSpan {
  void (*draw)(const SpanJob&);
  SpanJob job;
};
struct FillQueue {
  std::array<QueuedSpan, 64> spans;
  int count = 0;
  // The span routine of the last queued triangle's framebuffer mode, looked
  // up once for all the triangles of a flush.
  int32_t span_mode = -1;
  void (*span)(const SpanJob&) = nullptr;
};

// sr_raster_triangle, but queued: the triangle's halves wait in the queue.
// The triangle must lie inside the target (sr_lies_inside_target).
void sr_queue_triangle(FillQueue& queue, Canvas texture, const RenderTriangle& triangle);
// Draws the waiting spans, in order, and empties the queue.
void sr_draw_fill_queue(FillQueue& queue);

// The span routines draw a pixel at a time, four with SSE2, and the
// single-texture ones eight with AVX2, as simd_level() allows
// (platform/simd.h); every level draws the same pixels.
void sr_span_copy(SpanJob job);
void sr_span_blend(SpanJob job);
void sr_span_dual_copy(DualSpanJob job);
void sr_span_dual_blend(DualSpanJob job);
