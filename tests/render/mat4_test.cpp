#include "render/mat4.h"
#include "render/render.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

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
  // clang-format off
  const Case cases[] = {
      {"x 90: cos", mat4_rotation_x, 90, 5, 0.000796327f},    {"x 90: cos", mat4_rotation_x, 90, 10, 0.000796327f},
      {"x 90: sin", mat4_rotation_x, 90, 6, 0.9999997f},      {"x 90: -sin", mat4_rotation_x, 90, 9, -0.9999997f},
      {"z 180: -sin", mat4_rotation_z, 180, 1, -0.00159265f}, {"z 180: sin", mat4_rotation_z, 180, 4, 0.00159265f},
      {"z 180: cos", mat4_rotation_z, 180, 0, -0.99999873f},  {"y 90: sin", mat4_rotation_y, 90, 2, 0.9999997f},
      {"y 90: -sin", mat4_rotation_y, 90, 8, -0.9999997f},    {"y 90: cos", mat4_rotation_y, 90, 0, 0.000796327f},
  };
  // clang-format on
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

// a x b as the sums are defined: in double, in the order of k, rounded once.
Mat4 product_by_definition(const Mat4& a, const Mat4& b) {
  Mat4 product;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      double sum = static_cast<double>(a[4 * r]) * b[c];
      for (int k = 1; k < 4; ++k) {
        sum += static_cast<double>(a[4 * r + k]) * b[4 * k + c];
      }
      product[4 * r + c] = static_cast<float>(sum);
    }
  }
  return product;
}

// The same bits, or NaN in both (which NaN depends on the operand order).
void expect_same_matrix(const Mat4& actual, const Mat4& expected, const std::string& what) {
  for (int i = 0; i < 16; ++i) {
    if (std::isnan(expected[i])) {
      EXPECT_TRUE(std::isnan(actual[i])) << what << " element " << i;
    } else {
      EXPECT_EQ(std::bit_cast<uint32_t>(actual[i]), std::bit_cast<uint32_t>(expected[i]))
          << what << " element " << i << ": " << actual[i] << " for " << expected[i];
    }
  }
}

TEST(Mat4, MultiplyBySelfSquares) {
  Mat4 a;
  for (int i = 0; i < 16; ++i) {
    a[i] = static_cast<float>(i % 5) - 1.5f;
  }
  const Mat4 expected = product_by_definition(a, a);
  mat4_multiply(a, a);
  expect_same_matrix(a, expected, "a x a");
}

// The identity on the left takes a shortcut; it must give the defined sums
// bit for bit, signed zeros included: identity x rotation(0) is the identity
// with +0 where the rotation holds -0, and a zero stays -0 only when its whole
// column is negative.
TEST(Mat4, IdentityOnTheLeftGivesTheDefinedProduct) {
  Mat4 identity;
  mat4_identity(identity);
  // Rotations by a signed zero hold a -0; the product is the identity itself,
  // which lets sr_rotate skip unturned axes of a fresh matrix.
  for (auto rotation : {mat4_rotation_x, mat4_rotation_y, mat4_rotation_z}) {
    for (const float zero : {0.0f, -0.0f}) {
      Mat4 turn;
      rotation(turn, zero);
      const Mat4 defined = product_by_definition(identity, turn);
      EXPECT_TRUE(mat4_is_identity(defined));
      Mat4 turned = identity;
      mat4_multiply(turned, turn);
      expect_same_matrix(turned, defined, "identity x rotation(" + std::to_string(zero) + ")");
    }
  }

  std::mt19937 random(4);
  const std::array<float, 10> pool = {0.0f,
                                      -0.0f,
                                      1.0f,
                                      -1.0f,
                                      0.5f,
                                      -3.25f,
                                      1e-30f,
                                      -1e30f,
                                      std::numeric_limits<float>::infinity(),
                                      std::numeric_limits<float>::quiet_NaN()};
  for (int trial = 0; trial < 20000; ++trial) {
    // Mostly zeros and negatives, so that whole negative columns occur.
    Mat4 b;
    for (float& element : b.m) {
      const uint32_t pick = random() % 64;
      element = pick < 56 ? pool[pick % 4] : pick < 62 ? pool[4 + pick % 4] : pool[8 + pick % 2];
    }
    Mat4 product = identity;
    mat4_multiply(product, b);
    expect_same_matrix(product, product_by_definition(identity, b), "trial " + std::to_string(trial));
    if (HasFailure()) {
      break;
    }
  }
}

// The transforms and the projection work on two columns or axes at once; each
// result must be the defined sum, in double, rounded once.
TEST(Mat4, TransformsAndProjectionGiveTheDefinedSums) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> any(-1000.0f, 1000.0f);
  const auto defined_column = [](float x, float y, float z, const Mat4& m, int c) {
    return static_cast<float>(static_cast<double>(x) * m[c] + static_cast<double>(y) * m[4 + c] +
                              static_cast<double>(z) * m[8 + c] + m[12 + c]);
  };
  const auto same = [](float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); };
  sr_focal = 256.0f;
  sr_centre_x = 256;
  sr_centre_y = 192;
  for (int trial = 0; trial < 20000; ++trial) {
    Mat4 m;
    for (float& element : m.m) {
      element = any(random) / static_cast<float>(1 + random() % 1000);
    }
    const float x = any(random);
    const float y = any(random);
    const float z = trial % 50 == 0 ? 0.0f : any(random);
    RenderVertex v;
    mat4_transform_point(x, y, z, m, v);
    mat4_transform_normal(y, z, x, m, v);
    for (int c = 0; c < 3; ++c) {
      ASSERT_TRUE(same((&v.x)[c], defined_column(x, y, z, m, c))) << "trial " << trial << " column " << c;
      ASSERT_TRUE(same((&v.nx)[c], defined_column(y, z, x, m, c))) << "trial " << trial << " column " << c;
    }
    sr_scale_x = 1.0f + static_cast<float>(trial % 3) / 3;
    sr_scale_y = 1.0f - static_cast<float>(trial % 5) / 7;
    sr_project_vertex(v);
    const double s = sr_focal / (v.z == 0.0f ? -1.0 : static_cast<double>(v.z));
    ASSERT_TRUE(same(v.sx, static_cast<float>((v.x * s + sr_centre_x) * sr_scale_x))) << "trial " << trial;
    ASSERT_TRUE(same(v.sy, static_cast<float>((v.y * s + sr_centre_y) * sr_scale_y))) << "trial " << trial;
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
  // clang-format off
  const Case cases[] = {
      {1, 1, 256, 257, 193},  {10, 20, 0, -2304, -4928},  // depth 0 divides by -1
      {0, 0, 9, 256, 192},    {-1, -1, -256, 257, 193},   // behind the eye: mirrored through the centre
      {2, -3, 128, 260, 186},
  };
  // clang-format on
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
