/*
 * Builds triangle meshes of simple convex solids and the Frame placements that position them. Each
 * solid makes its corners in its own local space, centred on the origin, and hands them to
 * add_outward. add_outward maps the corners through the frame and fixes their winding, so each
 * triangle is counterclockwise seen from outside. add_quad splits a four-cornered face into two
 * such triangles. mesh_disc maps and orients its own triangles, turning them to face up instead.
 * Every function appends to the caller's mesh and never clears it.
 */
#include "tools/datagen/mesh.h"

#include <numbers>

namespace {

// Degrees-to-radians factor for the rotation frames.
constexpr double RADIANS = std::numbers::pi / 180.0;

// Adds the triangle with its corners placed by the frame, turned so that it
// winds counterclockwise around the normal pointing away from the centre
// (every solid here is convex, so that is its outside).
void add_outward(Mesh& mesh, const Frame& frame, V3 centre, MeshTriangle triangle) {
  for (V3& corner : triangle.corners) {
    corner = frame.point(corner);
  }
  // The centroid is taken after the corners are mapped, so it lies in the same space as
  // frame.point(centre).
  const V3 middle = (triangle.corners[0] + triangle.corners[1] + triangle.corners[2]) * (1.0 / 3.0);
  const V3 winding = cross(triangle.corners[1] - triangle.corners[0], triangle.corners[2] - triangle.corners[0]);
  // The winding is tested after the frame is applied, so a mirroring frame (a negative scale)
  // still yields outward triangles. A negative dot means the winding normal points back toward the
  // solid's inside.
  if (dot(winding, middle - frame.point(centre)) < 0) {
    // Swapping corners 1 and 2 reverses the winding. The u and v entries are swapped with them so
    // each texture coordinate stays with its corner.
    std::swap(triangle.corners[1], triangle.corners[2]);
    std::swap(triangle.u[1], triangle.u[2]);
    std::swap(triangle.v[1], triangle.v[2]);
  }
  mesh.push_back(triangle);
}

// Two triangles of the quad a b c d (in order around it) with their texture coordinates.
void add_quad(Mesh& mesh, const Frame& frame, V3 centre, std::array<V3, 4> p, std::array<double, 4> u,
              std::array<double, 4> v, int material) {
  // The quad is split along the diagonal from corner 0 to corner 2, into triangles (0,1,2) and
  // (0,2,3).
  add_outward(mesh, frame, centre, {{p[0], p[1], p[2]}, {u[0], u[1], u[2]}, {v[0], v[1], v[2]}, material});
  add_outward(mesh, frame, centre, {{p[0], p[2], p[3]}, {u[0], u[2], u[3]}, {v[0], v[2], v[3]}, material});
}

// A point on a circle in the plane at height y: angle 0 lies on +x and π/2 on +z.
V3 around(double radius, double angle, double y) { return {radius * std::cos(angle), y, radius * std::sin(angle)}; }

}  // namespace

// Identity axes, with only the origin moved.
Frame frame_translation(V3 offset) { return {{V3{1, 0, 0}, V3{0, 1, 0}, V3{0, 0, 1}}, offset}; }

Frame frame_rotation_x(double degrees) {
  const double c = std::cos(degrees * RADIANS);
  const double s = std::sin(degrees * RADIANS);
  // direction() weighs axes[1] by the input y, so y is sent to (0, c, s). At 90 degrees, (0,1,0)
  // goes to about (0,0,1).
  return {{V3{1, 0, 0}, V3{0, c, s}, V3{0, -s, c}}, {}};
}

Frame frame_rotation_y(double degrees) {
  const double c = std::cos(degrees * RADIANS);
  const double s = std::sin(degrees * RADIANS);
  // At 90 degrees, x is sent to about (0,0,−1) and z to about (1,0,0).
  return {{V3{c, 0, -s}, V3{0, 1, 0}, V3{s, 0, c}}, {}};
}

Frame frame_rotation_z(double degrees) {
  const double c = std::cos(degrees * RADIANS);
  const double s = std::sin(degrees * RADIANS);
  // At 90 degrees, x is sent to about (0,1,0).
  return {{V3{c, s, 0}, V3{-s, c, 0}, V3{0, 0, 1}}, {}};
}

// Each axis is scaled by its own factor. A negative factor mirrors the solid, which add_outward's
// winding test absorbs.
Frame frame_scale(double x, double y, double z) { return {{V3{x, 0, 0}, V3{0, y, 0}, V3{0, 0, z}}, {}}; }

void mesh_sphere(Mesh& mesh, const Frame& frame, double radius, int slices, int stacks, int material) {
  // Stack 0 is the top pole (y = radius) and stack == stacks the bottom pole (y = −radius). Slice
  // == slices lands back on angle 0, up to rounding.
  const auto at = [&](int slice, int stack) {
    const double polar = std::numbers::pi * stack / stacks;
    return around(radius * std::sin(polar), 2 * std::numbers::pi * slice / slices, radius * std::cos(polar));
  };
  for (int stack = 0; stack < stacks; ++stack) {
    const double v0 = static_cast<double>(stack) / stacks;
    const double v1 = static_cast<double>(stack + 1) / stacks;
    for (int slice = 0; slice < slices; ++slice) {
      const double u0 = static_cast<double>(slice) / slices;
      const double u1 = static_cast<double>(slice + 1) / slices;
      // Every slice at stack 0 shares the top pole, so the quad collapses into one triangle there.
      if (stack == 0) {
        add_outward(mesh, frame, {},
                    {{at(slice, 0), at(slice, 1), at(slice + 1, 1)}, {u0, u0, u1}, {v0, v1, v1}, material});
      } else if (stack == stacks - 1) {
        add_outward(
            mesh, frame, {},
            {{at(slice, stack), at(slice + 1, stack), at(slice, stacks)}, {u0, u1, u0}, {v0, v0, v1}, material});
      } else {
        add_quad(mesh, frame, {},
                 {at(slice, stack), at(slice + 1, stack), at(slice + 1, stack + 1), at(slice, stack + 1)},
                 {u0, u1, u1, u0}, {v0, v0, v1, v1}, material);
      }
    }
  }
}

void mesh_cylinder(Mesh& mesh, const Frame& frame, double radius, double height, int slices, int material) {
  // A point on the axis halfway up. Because the cylinder is convex, any inner point serves
  // add_outward's test.
  const V3 centre{0, height / 2, 0};
  for (int slice = 0; slice < slices; ++slice) {
    const double a0 = 2 * std::numbers::pi * slice / slices;
    const double a1 = 2 * std::numbers::pi * (slice + 1) / slices;
    const double u0 = static_cast<double>(slice) / slices;
    const double u1 = static_cast<double>(slice + 1) / slices;
    // The side quad runs from the top rim (v = 0) to the bottom rim (v = 1), matching the header's
    // v from top to bottom.
    add_quad(mesh, frame, centre,
             {around(radius, a0, height), around(radius, a1, height), around(radius, a1, 0), around(radius, a0, 0)},
             {u0, u1, u1, u0}, {0, 0, 1, 1}, material);
    // One fan triangle per slice for the bottom cap (y = 0) and the top cap (y = height). Its
    // centre samples the cell at (0.5, 0.5) and its rim corners lie along v = 0.5.
    for (double y : {0.0, height}) {
      add_outward(
          mesh, frame, centre,
          {{V3{0, y, 0}, around(radius, a0, y), around(radius, a1, y)}, {0.5, u0, u1}, {0.5, 0.5, 0.5}, material});
    }
  }
}

void mesh_cone(Mesh& mesh, const Frame& frame, double radius, double height, int slices, int material) {
  // A point on the axis a third of the way up, inside the cone, used only as the reference for
  // outward winding.
  const V3 centre{0, height / 3, 0};
  for (int slice = 0; slice < slices; ++slice) {
    const double a0 = 2 * std::numbers::pi * slice / slices;
    const double a1 = 2 * std::numbers::pi * (slice + 1) / slices;
    const double u0 = static_cast<double>(slice) / slices;
    const double u1 = static_cast<double>(slice + 1) / slices;
    // The side triangle from the tip (v = 0) to the rim (v = 1). The tip takes the middle u of its
    // slice.
    add_outward(mesh, frame, centre,
                {{V3{0, height, 0}, around(radius, a0, 0), around(radius, a1, 0)},
                 {(u0 + u1) / 2, u0, u1},
                 {0, 1, 1},
                 material});
    // The base triangle is fanned from the origin. add_outward reverses it if the listed order
    // faces inward.
    add_outward(mesh, frame, centre,
                {{V3{}, around(radius, a1, 0), around(radius, a0, 0)}, {0.5, u1, u0}, {1, 1, 1}, material});
  }
}

void mesh_box(Mesh& mesh, const Frame& frame, V3 h, int material) {
  const std::array<double, 4> u = {0, 1, 1, 0};
  const std::array<double, 4> v = {0, 0, 1, 1};
  // Six faces: a −1 and a +1 side along each of the three axes.
  for (int axis = 0; axis < 3; ++axis) {
    for (double side : {-1.0, 1.0}) {
      std::array<V3, 4> corners;
      for (int i = 0; i < 4; ++i) {
        // Walk the face's four corners in order around it.
        const double a = (i == 1 || i == 2) ? 1.0 : -1.0;
        const double b = i >= 2 ? 1.0 : -1.0;
        // The face's fixed axis takes side, and the other two take a and b in order. Each corner i
        // gives (a, b) = (−1,−1), (1,−1), (1,1), (−1,1), running around the square. For example,
        // axis 2 with side +1 yields (−hx,−hy,hz), (hx,−hy,hz), (hx,hy,hz), (−hx,hy,hz).
        const double along[3] = {axis == 0 ? side : a, axis == 1 ? side : (axis == 0 ? a : b), axis == 2 ? side : b};
        corners[static_cast<std::size_t>(i)] = {along[0] * h.x, along[1] * h.y, along[2] * h.z};
      }
      add_quad(mesh, frame, {}, corners, u, v, material);
    }
  }
}

void mesh_disc(Mesh& mesh, const Frame& frame, double radius, int slices, int material) {
  for (int slice = 0; slice < slices; ++slice) {
    const double a0 = 2 * std::numbers::pi * slice / slices;
    const double a1 = 2 * std::numbers::pi * (slice + 1) / slices;
    // u = 0.5 + 0.5·cos and v = 0.5 + 0.5·sin place the disc inside its cell's unit square.
    MeshTriangle triangle{{V3{}, around(radius, a1, 0), around(radius, a0, 0)},
                          {0.5, 0.5 + 0.5 * std::cos(a1), 0.5 + 0.5 * std::cos(a0)},
                          {0.5, 0.5 + 0.5 * std::sin(a1), 0.5 + 0.5 * std::sin(a0)},
                          material};
    for (V3& corner : triangle.corners) {
      corner = frame.point(corner);
    }
    // Facing up: counterclockwise seen from above.
    if (triangle.normal().y < 0) {
      std::swap(triangle.corners[1], triangle.corners[2]);
      std::swap(triangle.u[1], triangle.u[2]);
      std::swap(triangle.v[1], triangle.v[2]);
    }
    mesh.push_back(triangle);
  }
}
