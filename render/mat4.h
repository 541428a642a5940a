#pragma once

#include "render/vertex.h"

#include <array>
#include <cstdint>

// 4 x 4 float matrix, element (row r, column c) at index 4r + c. Points are row
// vectors multiplied from the left, so the translation lives in row 3.
struct Mat4 {
  std::array<float, 16> m{};
  constexpr float& operator[](int i) { return m[static_cast<std::size_t>(i)]; }
  constexpr float operator[](int i) const { return m[static_cast<std::size_t>(i)]; }
};

// 3.14 / 180, not pi / 180: a full turn takes about 360.18 degree units.
inline constexpr double SR_DEGREES_TO_RADIANS = 3.14 / 180.0;

// Projection parameters, set by sr_init.
extern int32_t sr_centre_x;
extern int32_t sr_centre_y;
extern float sr_focal;
extern float sr_scale_x;
extern float sr_scale_y;

void mat4_identity(Mat4& m);
// Moves by (x, -y, -z): callers place objects with y up and z toward the viewer.
void mat4_translation(Mat4& m, float x, float y, float z);
void mat4_rotation_x(Mat4& m, float degrees);
void mat4_rotation_y(Mat4& m, float degrees);
void mat4_rotation_z(Mat4& m, float degrees);
// a := a x b; a and b may be the same matrix.
void mat4_multiply(Mat4& a, const Mat4& b);
// (x, y, z, 1) x m into the vertex's x, y, z.
void mat4_transform_point(float x, float y, float z, const Mat4& m, RenderVertex& v);
// (x, y, z, 1) x m into the vertex's nx, ny, nz; the translation is included.
void mat4_transform_normal(float x, float y, float z, const Mat4& m, RenderVertex& v);
// Scales nx, ny, nz to unit length; a zero normal gives NaNs.
void vec3_normalize(RenderVertex& v);

// sx, sy from x, y, z; a depth of exactly 0 divides by -1.
void sr_project_vertex(RenderVertex& v);
void sr_project_triangle(RenderTriangle& t);
