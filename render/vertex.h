#pragma once

#include <array>

// One corner as every stage of the renderer passes it: nineteen floats in a
// fixed order (76 bytes).
struct RenderVertex {
  float tex0_u = 0;  // texture unit 0 column, in texels
  float tex0_v = 0;  // texture unit 0 row, in texels
  float spare = 0;
  float tex1_u = 0;  // texture unit 1 column, in texels
  float tex1_v = 0;
  float x = 0;  // eye space: x right, y down, z away from the eye
  float y = 0;
  float z = 0;
  float nx = 0;  // eye-space unit normal
  float ny = 0;
  float nz = 0;
  float sx = 0;  // screen position in pixels
  float sy = 0;
  float r = 0;  // corner colour, 0..255
  float g = 0;
  float b = 0;
  float scratch_x = 0;
  float scratch_y = 0;
  float clip_distance = 0;  // distance to the plane being clipped against
};
static_assert(sizeof(RenderVertex) == 76);

// Corners 0, 1, 2 in the order given; the winding decides culling.
struct RenderTriangle {
  std::array<RenderVertex, 3> corners;
};
static_assert(sizeof(RenderTriangle) == 228);

// A clip plane: its normal sits in the position fields of a vertex so that one
// dot product serves planes and corners alike. p is inside when normal . p >= d.
struct ClipPlane {
  RenderVertex normal;
  float d = 0;
};
