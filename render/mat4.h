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
// Scales nx, ny, nz to unit length; a zero normal gives NaNs.
void vec3_normalize(RenderVertex& v);
void sr_project_triangle(RenderTriangle& t);

// The per-corner operations are inline: every corner of every frame takes them.
// Sums run in double and are rounded to float once, when stored.

// Row-vector product of (x, y, z, 1) with column c of m.
inline float mat4_transform_column(double x, double y, double z, const Mat4& m, int c) {
  return static_cast<float>(x * m[c] + y * m[4 + c] + z * m[8 + c] + m[12 + c]);
}

// (x, y, z, 1) x m into the vertex's x, y, z.
inline void mat4_transform_point(float x, float y, float z, const Mat4& m, RenderVertex& v) {
  v.x = mat4_transform_column(x, y, z, m, 0);
  v.y = mat4_transform_column(x, y, z, m, 1);
  v.z = mat4_transform_column(x, y, z, m, 2);
}

// (x, y, z, 1) x m into the vertex's nx, ny, nz; the translation is included.
inline void mat4_transform_normal(float x, float y, float z, const Mat4& m, RenderVertex& v) {
  v.nx = mat4_transform_column(x, y, z, m, 0);
  v.ny = mat4_transform_column(x, y, z, m, 1);
  v.nz = mat4_transform_column(x, y, z, m, 2);
}

// sx, sy from x, y, z; a depth of exactly 0 divides by -1.
inline void sr_project_vertex(RenderVertex& v) {
  const double depth = v.z == 0.0f ? -1.0 : static_cast<double>(v.z);
  const double s = sr_focal / depth;
  v.sx = static_cast<float>((v.x * s + sr_centre_x) * sr_scale_x);
  v.sy = static_cast<float>((v.y * s + sr_centre_y) * sr_scale_y);
}
