#include "render/mat4.h"

#include <cmath>

// All sums run in double and are rounded to float once, when stored.

int32_t sr_centre_x = 0;
int32_t sr_centre_y = 0;
float sr_focal = 0;
float sr_scale_x = 0;
float sr_scale_y = 0;

namespace {

// Row-vector product of (x, y, z, 1) with column c of m.
float transform_column(double x, double y, double z, const Mat4& m, int c) {
  return static_cast<float>(x * m[c] + y * m[4 + c] + z * m[8 + c] + m[12 + c]);
}

struct Turn {
  float cos;
  float sin;
};

Turn turn_of(float degrees) {
  const double t = degrees * SR_DEGREES_TO_RADIANS;
  return {static_cast<float>(std::cos(t)), static_cast<float>(std::sin(t))};
}

}  // namespace

void mat4_identity(Mat4& m) {
  m = Mat4{};
  m[0] = m[5] = m[10] = m[15] = 1.0f;
}

void mat4_translation(Mat4& m, float x, float y, float z) {
  mat4_identity(m);
  m[12] = x;
  m[13] = -y;
  m[14] = -z;
}

void mat4_rotation_x(Mat4& m, float degrees) {
  const Turn t = turn_of(degrees);
  mat4_identity(m);
  m[5] = t.cos;
  m[6] = t.sin;
  m[9] = -t.sin;
  m[10] = t.cos;
}

void mat4_rotation_y(Mat4& m, float degrees) {
  const Turn t = turn_of(degrees);
  mat4_identity(m);
  m[0] = t.cos;
  m[2] = t.sin;
  m[8] = -t.sin;
  m[10] = t.cos;
}

void mat4_rotation_z(Mat4& m, float degrees) {
  const Turn t = turn_of(degrees);
  mat4_identity(m);
  m[0] = t.cos;
  m[1] = -t.sin;
  m[4] = t.sin;
  m[5] = t.cos;
}

void mat4_multiply(Mat4& a, const Mat4& b) {
  Mat4 product;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      product[4 * r + c] =
          static_cast<float>(static_cast<double>(a[4 * r]) * b[c] + static_cast<double>(a[4 * r + 1]) * b[4 + c] +
                             static_cast<double>(a[4 * r + 2]) * b[8 + c] +
                             static_cast<double>(a[4 * r + 3]) * b[12 + c]);
    }
  }
  a = product;
}

void mat4_transform_point(float x, float y, float z, const Mat4& m, RenderVertex& v) {
  v.x = transform_column(x, y, z, m, 0);
  v.y = transform_column(x, y, z, m, 1);
  v.z = transform_column(x, y, z, m, 2);
}

void mat4_transform_normal(float x, float y, float z, const Mat4& m, RenderVertex& v) {
  v.nx = transform_column(x, y, z, m, 0);
  v.ny = transform_column(x, y, z, m, 1);
  v.nz = transform_column(x, y, z, m, 2);
}

void vec3_normalize(RenderVertex& v) {
  const double nx = v.nx;
  const double ny = v.ny;
  const double nz = v.nz;
  const double k = 1.0 / std::sqrt(nx * nx + ny * ny + nz * nz);
  v.nx = static_cast<float>(nx * k);
  v.ny = static_cast<float>(ny * k);
  v.nz = static_cast<float>(nz * k);
}

void sr_project_vertex(RenderVertex& v) {
  const double depth = v.z == 0.0f ? -1.0 : static_cast<double>(v.z);
  const double s = sr_focal / depth;
  v.sx = static_cast<float>((v.x * s + sr_centre_x) * sr_scale_x);
  v.sy = static_cast<float>((v.y * s + sr_centre_y) * sr_scale_y);
}

void sr_project_triangle(RenderTriangle& t) {
  for (RenderVertex& corner : t.corners) {
    sr_project_vertex(corner);
  }
}
