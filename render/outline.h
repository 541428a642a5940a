#pragma once

#include "render/vertex.h"

#include <cstdint>

// Bresenham's line from (x0, y0) to (x1, y1), both ends included, stored into
// sr_target without blending; pixels off the canvas are left out. The same
// pixels are drawn whichever end comes first.
void sr_draw_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour);

// Corner 0 to 1, 1 to 2 and 2 to 0, each corner at its sx, sy truncated toward
// zero; the corners must lie within the range of int32 (the flush passes only
// corners inside the target).
void sr_outline_triangle(const RenderTriangle* triangle, uint32_t colour);
