/*
 * Builds a sphere, cylinder, cone and box through one frame that both moves and turns them, then
 * checks that each triangle's normal points away from a point inside its solid and that the
 * triangles' area vectors cancel, as they do on a closed surface. Two smaller tests check that a
 * disc squashed along z still faces up, and that a frame built on a parent applies the child's
 * step inside the parent's.
 */
#include "tools/datagen/mesh.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The renderer culls by winding, so every face must wind counterclockwise
// around a normal that points out of its solid, and the solids must be closed.
TEST(Mesh, SolidsAreClosedAndFaceOutward) {
  const Frame placed = frame_translation({1, 2, -3}).then(frame_rotation_y(30)).then(frame_rotation_x(-20));
  const struct {
    const char* name;
    std::function<void(Mesh&)> build;
    V3 centre;  // inside the solid, in its own coordinates
  } solids[] = {
      {"sphere", [&](Mesh& m) { mesh_sphere(m, placed, 0.5, 12, 8, 0); }, {0, 0, 0}},
      {"cylinder", [&](Mesh& m) { mesh_cylinder(m, placed, 0.3, 0.8, 10, 0); }, {0, 0.4, 0}},
      {"cone", [&](Mesh& m) { mesh_cone(m, placed, 0.3, 0.8, 8, 0); }, {0, 0.2, 0}},
      {"box",
       [&](Mesh& m) {
         mesh_box(m, placed, {0.2, 0.4, 0.6}, 0);
       },
       {0, 0, 0}},
  };
  for (const auto& solid : solids) {
    Mesh mesh;
    solid.build(mesh);
    ASSERT_FALSE(mesh.empty()) << solid.name;
    const V3 centre = placed.point(solid.centre);
    V3 area_sum;
    for (const MeshTriangle& t : mesh) {
      const V3 middle = (t.corners[0] + t.corners[1] + t.corners[2]) * (1.0 / 3.0);
      EXPECT_GT(dot(t.normal(), middle - centre), 0) << solid.name;
      // The cross product is twice the triangle's area vector; summed over a closed surface these
      // cancel, so the check below compares the squared length of the sum with zero.
      area_sum = area_sum + cross(t.corners[1] - t.corners[0], t.corners[2] - t.corners[0]);
    }
    EXPECT_NEAR(dot(area_sum, area_sum), 0, 1e-18) << solid.name << " has a hole";
  }
}

TEST(Mesh, DiscFacesUp) {
  Mesh mesh;
  mesh_disc(mesh, frame_scale(1, 1, 0.5), 2, 16, 0);
  ASSERT_EQ(mesh.size(), 16u);
  for (const MeshTriangle& t : mesh) {
    EXPECT_GT(t.normal().y, 0.999);
  }
}

TEST(Mesh, FramesComposeChildInsideParent) {
  const Frame parent = frame_translation({0, 1, 0}).then(frame_rotation_z(90));
  const Frame child = parent.then(frame_translation({2, 0, 0}));
  // Child origin: (2, 0, 0) turned 90 degrees about z is (0, 2, 0), and adding the parent's (0, 1,
  // 0) gives (0, 3, 0).
  const V3 at = child.point({0, 0, 0});
  EXPECT_NEAR(at.x, 0, 1e-12);
  EXPECT_NEAR(at.y, 3, 1e-12);
  EXPECT_NEAR(at.z, 0, 1e-12);
}

}  // namespace
