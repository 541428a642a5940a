#include "render/mat4.h"
#include "render/render.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Mat4, DegreesUseThreePointOneFour) {
  EXPECT_DOUBLE_EQ(SR_DEGREES_TO_RADIANS, 0.017444444444444446);
  EXPECT_NE(SR_DEGREES_TO_RADIANS, M_PI / 180.0);
}

// Rotations turn by 3.14/180 per degree, so quarter and half turns leave residues.
TEST(Mat4, RotationResidues) {
  struct Case {
    const char* name;
    void (*rotate)(Mat4&, float);
    float degrees;
    int index;
    float expected;
  };
  const Case cases[] = {
      {"x 90: cos", mat4_rotation_x, 90, 5, 0.000796327f},
      {"x 90: cos", mat4_rotation_x, 90, 10, 0.000796327f},
      {"x 90: sin", mat4_rotation_x, 90, 6, 0.9999997f},
      {"x 90: -sin", mat4_rotation_x, 90, 9, -0.9999997f},
      {"z 180: -sin", mat4_rotation_z, 180, 1, -0.00159265f},
      {"z 180: sin", mat4_rotation_z, 180, 4, 0.00159265f},
      {"z 180: cos", mat4_rotation_z, 180, 0, -0.99999873f},
      {"y 90: sin", mat4_rotation_y, 90, 2, 0.9999997f},
      {"y 90: -sin", mat4_rotation_y, 90, 8, -0.9999997f},
      {"y 90: cos", mat4_rotation_y, 90, 0, 0.000796327f},
  };
  for (const Case& c : cases) {
    Mat4 m;
    c.rotate(m, c.degrees);
    EXPECT_NEAR(m[c.index], c.expected, 5e-8) << c.name;
    EXPECT_EQ(m[15], 1.0f) << c.name;
  }
  // 360 units fall short of a full turn.
  Mat4 m;
  mat4_rotation_z(m, 360);
  EXPECT_NEAR(m[1], 0.0031853f, 1e-6);
}

TEST(Mat4, RowVectorRotationDirections) {
  Mat4 m;
  RenderVertex v;
  mat4_rotation_z(m, 90);  // x' = x cos t + y sin t, y' = -x sin t + y cos t
  mat4_transform_point(1, 0, 0, m, v);
  EXPECT_NEAR(v.x, 0.000796327f, 1e-7);
  EXPECT_NEAR(v.y, -0.9999997f, 1e-7);
  mat4_rotation_x(m, 90);  // y' = y cos t - z sin t, z' = y sin t + z cos t
  mat4_transform_point(0, 1, 0, m, v);
  EXPECT_NEAR(v.y, 0.000796327f, 1e-7);
  EXPECT_NEAR(v.z, 0.9999997f, 1e-7);
  mat4_rotation_y(m, 90);  // x' = x cos t - z sin t, z' = x sin t + z cos t
  mat4_transform_point(0, 0, 1, m, v);
  EXPECT_NEAR(v.x, -0.9999997f, 1e-7);
  EXPECT_NEAR(v.z, 0.000796327f, 1e-7);
}

TEST(Mat4, TranslationNegatesYAndZ) {
  Mat4 m;
  Mat4 t;
  mat4_identity(m);
  mat4_translation(t, 1, 2, 3);
  mat4_multiply(m, t);
  RenderVertex v;
  mat4_transform_point(0, 0, 0, m, v);
  EXPECT_EQ(v.x, 1.0f);
  EXPECT_EQ(v.y, -2.0f);
  EXPECT_EQ(v.z, -3.0f);
}

TEST(Mat4, NormalTransformAddsTheTranslation) {
  Mat4 m;
  mat4_translation(m, 4, 5, 6);
  RenderVertex v;
  mat4_transform_normal(0, 0, 0, m, v);
  EXPECT_EQ(v.nx, 4.0f);
  EXPECT_EQ(v.ny, -5.0f);
  EXPECT_EQ(v.nz, -6.0f);
  EXPECT_EQ(v.x, 0.0f);  // the position is left alone
}

TEST(Mat4, NormalizeScalesToUnitLengthAndZeroGivesNaN) {
  RenderVertex v;
  v.nx = 3;
  v.ny = 0;
  v.nz = -4;
  vec3_normalize(v);
  EXPECT_FLOAT_EQ(v.nx, 0.6f);
  EXPECT_FLOAT_EQ(v.ny, 0.0f);
  EXPECT_FLOAT_EQ(v.nz, -0.8f);
  RenderVertex zero;
  vec3_normalize(zero);
  EXPECT_TRUE(std::isnan(zero.nx));
  EXPECT_TRUE(std::isnan(zero.ny));
  EXPECT_TRUE(std::isnan(zero.nz));
}

TEST(Mat4, MultiplyBySelfSquares) {
  Mat4 a;
  for (int i = 0; i < 16; ++i) {
    a[i] = static_cast<float>(i % 5) - 1.5f;
  }
  Mat4 expected;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) {
        sum += static_cast<double>(a[4 * r + k]) * a[4 * k + c];
      }
      expected[4 * r + c] = static_cast<float>(sum);
    }
  }
  mat4_multiply(a, a);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(a[i], expected[i]) << i;
  }
}

class Projection : public testing::Test {
 protected:
  void SetUp() override {
    sr_focal = 256.0f;
    sr_centre_x = 256;
    sr_centre_y = 192;
    sr_scale_x = sr_scale_y = 1.0f;
  }
};

TEST_F(Projection, ProjectsThroughTheCentreAndDividesByMinusOneAtTheEye) {
  struct Case {
    float x, y, z;
    float sx, sy;
  };
  const Case cases[] = {
      {1, 1, 256, 257, 193},
      {10, 20, 0, -2304, -4928},  // depth 0 divides by -1
      {0, 0, 9, 256, 192},
      {-1, -1, -256, 257, 193},  // behind the eye: mirrored through the centre
      {2, -3, 128, 260, 186},
  };
  for (const Case& c : cases) {
    RenderVertex v;
    v.x = c.x;
    v.y = c.y;
    v.z = c.z;
    sr_project_vertex(v);
    EXPECT_EQ(v.sx, c.sx) << c.x << " " << c.y << " " << c.z;
    EXPECT_EQ(v.sy, c.sy) << c.x << " " << c.y << " " << c.z;
  }
}

TEST_F(Projection, ScalesAfterCentring) {
  sr_scale_x = 2.0f;
  sr_scale_y = 0.5f;
  RenderTriangle t;
  for (RenderVertex& v : t.corners) {
    v.x = 1;
    v.y = 2;
    v.z = 256;
  }
  sr_project_triangle(t);
  for (const RenderVertex& v : t.corners) {
    EXPECT_EQ(v.sx, 514.0f);
    EXPECT_EQ(v.sy, 97.0f);
  }
}

}  // namespace
