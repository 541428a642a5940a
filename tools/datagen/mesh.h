#pragma once

// Small solids for the film's figure: world-space triangles with a material
// and texture coordinates inside that material's cell of the texture atlas.
// World space: x right, y up, z toward the viewer.

#include <array>
#include <cmath>
#include <vector>

struct V3 {
  double x = 0;
  double y = 0;
  double z = 0;
};

constexpr V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
constexpr double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline V3 normalize(V3 v) { return v * (1.0 / std::sqrt(dot(v, v))); }

// A placement: three axis vectors (which may be scaled) and an origin.
struct Frame {
  std::array<V3, 3> axes = {V3{1, 0, 0}, V3{0, 1, 0}, V3{0, 0, 1}};
  V3 origin;

  V3 direction(V3 v) const { return axes[0] * v.x + axes[1] * v.y + axes[2] * v.z; }
  V3 point(V3 p) const { return origin + direction(p); }
  // The child's placement inside this one.
  Frame then(const Frame& child) const {
    return {{direction(child.axes[0]), direction(child.axes[1]), direction(child.axes[2])}, point(child.origin)};
  }
};

Frame frame_translation(V3 offset);
// Rotations in degrees about one axis, counterclockwise looking down the axis toward the origin.
Frame frame_rotation_x(double degrees);
Frame frame_rotation_y(double degrees);
Frame frame_rotation_z(double degrees);
Frame frame_scale(double x, double y, double z);

struct MeshTriangle {
  std::array<V3, 3> corners;  // counterclockwise seen from outside
  std::array<double, 3> u{};  // 0..1 inside the material's cell
  std::array<double, 3> v{};
  int material = 0;

  V3 normal() const { return normalize(cross(corners[1] - corners[0], corners[2] - corners[0])); }
};

using Mesh = std::vector<MeshTriangle>;

// Convex solids centred on the origin (cylinders and cones stand on y = 0).
// u runs around the solid, v from top (0) to bottom (1).
void mesh_sphere(Mesh& mesh, const Frame& frame, double radius, int slices, int stacks, int material);
void mesh_cylinder(Mesh& mesh, const Frame& frame, double radius, double height, int slices, int material);
void mesh_cone(Mesh& mesh, const Frame& frame, double radius, double height, int slices, int material);
void mesh_box(Mesh& mesh, const Frame& frame, V3 half_size, int material);
// A flat disc in the y = 0 plane facing up, as a fan around its centre; u, v map the disc's square.
void mesh_disc(Mesh& mesh, const Frame& frame, double radius, int slices, int material);
