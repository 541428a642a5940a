#include "platform/trig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <random>

namespace {

constexpr double PI_2 = 0x1.921fb54442d18p+0;  // pi/2 rounded, as C's M_PI_2
constexpr double PI = 0x1.921fb54442d18p+1;
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NAN_VALUE = std::numeric_limits<double>::quiet_NaN();

// Units in the last place between two doubles; 0 for +0 and -0.
int64_t ulps_apart(double a, double b) {
  const auto ordered = [](double v) {
    const auto bits = std::bit_cast<int64_t>(v);
    return bits < 0 ? std::numeric_limits<int64_t>::min() - bits : bits;
  };
  const int64_t difference = ordered(a) - ordered(b);
  return difference < 0 ? -difference : difference;
}

constexpr double sin_of(double x) { return trig_sin(x); }
constexpr double cos_of(double x) { return trig_cos(x); }
double c_sin(double x) { return std::sin(x); }
double c_cos(double x) { return std::cos(x); }

struct Exact {
  const char* what;
  double (*function)(double);
  double x;
  double expected;  // rounded to nearest from a 300-bit evaluation
};

// Zeros keep their sign, the roundings of pi/2 and pi land on their exact
// neighbours, and angles close to a multiple of pi/2 (which need all three
// parts of the reduction) come out right.
TEST(Trig, GivesTheCorrectlyRoundedValueAtTheAnglesThatMatter) {
  const Exact cases[] = {
      {"sin +0", sin_of, 0.0, 0.0},
      {"sin -0", sin_of, -0.0, -0.0},
      {"sin tiny", sin_of, -0x1p-30, -0x1p-30},
      {"sin pi/2", sin_of, PI_2, 1.0},
      {"sin -pi/2", sin_of, -PI_2, -1.0},
      {"sin pi", sin_of, PI, 0x1.1a62633145c07p-53},
      {"sin 2 pi", sin_of, 2 * PI, -0x1.1a62633145c07p-52},
      {"sin 2^19 pi/2", sin_of, 0x1p19 * PI_2, -0x1.1a62633145c07p-35},
      {"sin 0.5", sin_of, 0.5, 0x1.eaee8744b05f0p-2},
      {"sin 3", sin_of, 3.0, 0x1.210386db6d55bp-3},
      {"sin of the show's last sway phase", sin_of, 0x1.b791bap+6, 0x1.03a4726e9fa12p-4},
      {"sin 1e6", sin_of, 1e6, -0x1.6664b2568d867p-2},
      // The doubles below the reduction limit closest to a multiple of pi/2,
      // relative to their size: only the third part of pi/2 gets them right.
      {"sin nearest 818204 pi/2", sin_of, 0x1.39c6fd67805a7p+20, -0x1.988efe18ff83fp-53},
      {"sin nearest 409102 pi/2", sin_of, 0x1.39c6fd67805a7p+19, 0x1.988efe18ff83fp-54},
      {"cos +0", cos_of, 0.0, 1.0},
      {"cos -0", cos_of, -0.0, 1.0},
      {"cos pi/2", cos_of, PI_2, 0x1.1a62633145c07p-54},
      {"cos pi", cos_of, PI, -1.0},
      {"cos 2^19 pi/2", cos_of, 0x1p19 * PI_2, 1.0},
      {"cos 0.5", cos_of, 0.5, 0x1.c1528065b7d50p-1},
      {"cos of the show's last sway phase", cos_of, 0x1.b791bap+6, -0x1.fef865fb5ccbep-1},
      {"cos 1e6", cos_of, 1e6, 0x1.df9df9906d32cp-1},
      {"cos nearest 204551 pi/2", cos_of, 0x1.39c6fd67805a7p+18, -0x1.988efe18ff83fp-55},
      {"cos nearest 789615 pi/2", cos_of, 0x1.2ed045771ed8dp+20, 0x1.898c2d2b12775p-51},
  };
  for (const Exact& c : cases) {
    EXPECT_EQ(std::bit_cast<uint64_t>(c.function(c.x)), std::bit_cast<uint64_t>(c.expected))
        << c.what << ": " << c.function(c.x) << " instead of " << c.expected;
  }
}

TEST(Trig, InfinitiesAndNaNGiveNaN) {
  for (const double x : {INF, -INF, NAN_VALUE}) {
    EXPECT_TRUE(std::isnan(trig_sin(x))) << x;
    EXPECT_TRUE(std::isnan(trig_cos(x))) << x;
  }
  EXPECT_TRUE(std::isnan(trig_atan2(NAN_VALUE, 1.0)));
  EXPECT_TRUE(std::isnan(trig_atan2(1.0, NAN_VALUE)));
}

struct Atan2Case {
  double y;
  double x;
  double expected;
};

// C's atan2 at zeros, infinities and far-apart magnitudes, and correctly
// rounded angles in each quadrant (the frustum's two among them).
TEST(Trig, Atan2GivesCsAnglesInEveryQuadrant) {
  const Atan2Case cases[] = {
      {0.0, 1.0, 0.0},
      {-0.0, 1.0, -0.0},
      {0.0, -1.0, PI},
      {-0.0, -1.0, -PI},
      {0.0, 0.0, 0.0},
      {-0.0, 0.0, -0.0},
      {0.0, -0.0, PI},
      {-0.0, -0.0, -PI},
      {1.0, 0.0, PI_2},
      {-1.0, -0.0, -PI_2},
      {INF, INF, PI_2 / 2},
      {INF, -INF, 0x1.2d97c7f3321d2p+1},
      {-INF, -INF, -0x1.2d97c7f3321d2p+1},
      {1.0, INF, 0.0},
      {-1.0, INF, -0.0},
      {1.0, -INF, PI},
      {-1.0, -INF, -PI},
      {-INF, 1.0, -PI_2},
      {1.0, 1.0, PI_2 / 2},
      {-1.0, -1.0, -0x1.2d97c7f3321d2p+1},
      {255.0, 256.0, 0x1.911f35199833bp-1},
      {191.0, 256.0, 0x1.4830aeb5f7bfep-1},
      {3.0, -4.0, 0x1.3fc176b7a8560p+1},
      {-2.5, -0.001, -0x1.9239ec2716790p+0},
      {1e300, 1e-300, PI_2},
      {1e-300, -1.0, PI},
      {1e-300, 1.0, 1e-300},
  };
  for (const Atan2Case& c : cases) {
    EXPECT_EQ(std::bit_cast<uint64_t>(trig_atan2(c.y, c.x)), std::bit_cast<uint64_t>(c.expected))
        << "atan2(" << c.y << ", " << c.x << ") = " << trig_atan2(c.y, c.x) << " instead of " << c.expected;
  }
}

struct Range {
  const char* what;
  double (*ours)(double);
  double (*c_library)(double);
  double low;
  double high;
};

// Within 1 ulp of the C library where that library is within about half an
// ulp of the exact value itself (glibc, musl), and the same bits in at least
// 96 cases of 100 (about 97 is what the method gives; a term left out of a
// kernel drops it to 95). MinGW-w64's library is hundreds of ulps off: there
// the exact values above stand for it.
TEST(Trig, WithinOneUlpOfTheCLibraryOverTheShowsAngles) {
#ifdef _WIN32
  GTEST_SKIP() << "this C library's sin and cos are hundreds of ulps off";
#endif
  const Range ranges[] = {
      // The snowfall's sway phases: from the first frame to past 100 s at any frame rate.
      {"sin, sway phases", sin_of, c_sin, 0.0, 112.0},
      // Turns of up to a whole circle either way, in radians.
      {"sin, turns", sin_of, c_sin, -6.3, 6.3},
      {"cos, turns", cos_of, c_cos, -6.3, 6.3},
      // Everything the three-part reduction covers.
      {"sin, reduction range", sin_of, c_sin, -0x1.921fbp+20, 0x1.921fbp+20},
      {"cos, reduction range", cos_of, c_cos, -0x1.921fbp+20, 0x1.921fbp+20},
  };
  std::mt19937_64 random(31);
  for (const Range& range : ranges) {
    std::uniform_real_distribution<double> angles(range.low, range.high);
    constexpr int COUNT = 200000;
    int64_t worst = 0;
    double worst_x = 0;
    int differing = 0;
    for (int i = 0; i < COUNT; ++i) {
      const double x = angles(random);
      const int64_t apart = ulps_apart(range.ours(x), range.c_library(x));
      differing += apart != 0;
      if (apart > worst) {
        worst = apart;
        worst_x = x;
      }
    }
    EXPECT_LE(worst, 1) << range.what << ", at " << worst_x;
    EXPECT_LE(differing, COUNT * 4 / 100) << range.what;
  }

  std::uniform_real_distribution<double> coordinates(-300.0, 300.0);
  std::uniform_int_distribution<int> exponents(-70, 70);
  int64_t worst = 0;
  for (int i = 0; i < 200000; ++i) {
    const double y = std::ldexp(coordinates(random), exponents(random));
    const double x = coordinates(random);
    worst = std::max(worst, ulps_apart(trig_atan2(y, x), std::atan2(y, x)));
  }
  EXPECT_LE(worst, 1) << "atan2";
}

// Past the three-part reduction the remainder of the double nearest 2 pi
// stands in for the exact one: off by at most |x| 2^-53 in absolute terms.
TEST(Trig, BeyondTheReductionLimitWithinTheStatedAbsoluteError) {
#ifdef _WIN32
  GTEST_SKIP() << "this C library's sin and cos are hundreds of ulps off";
#endif
  std::mt19937_64 random(32);
  std::uniform_real_distribution<double> magnitudes(20.7, 60.0);  // log2 of |x|
  for (int i = 0; i < 20000; ++i) {
    const double x = std::exp2(magnitudes(random)) * (i % 2 ? -1 : 1);
    const double bound = std::abs(x) * 0x1p-53;
    ASSERT_NEAR(trig_sin(x), std::sin(x), bound) << x;
    ASSERT_NEAR(trig_cos(x), std::cos(x), bound) << x;
  }
}

// Angles across every branch of the reduction (not beyond its limit, where
// std::fmod is not constexpr), and many more between -250 and 250: a fused
// multiply-add changes about one result in 170 there.
constexpr std::size_t ANGLE_COUNT = 1024;
constexpr std::array<double, ANGLE_COUNT> ANGLES = [] {
  std::array<double, ANGLE_COUNT> angles = {
      0.0,     0x1p-30, 0.5,  -0.75,  PI_2 / 2, 0x1.921fdp-1, 1.0,   -PI_2,         2.0,       3.0, PI,    4.5,
      -2 * PI, 10.0,    63.4, -100.1, 109.9,    1000.5,       -PI_2, 0x1p19 * PI_2, 12345.678, 1e6, -1.5e6};
  uint64_t state = 2024;
  for (std::size_t i = 23; i < ANGLE_COUNT; ++i) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    angles[i] = (static_cast<double>(state >> 11) * 0x1p-53 - 0.5) * 500.0;
  }
  return angles;
}();

constexpr std::array<double, ANGLE_COUNT> apply(double (*function)(double)) {
  std::array<double, ANGLE_COUNT> values{};
  for (std::size_t i = 0; i < ANGLE_COUNT; ++i) {
    values[i] = function(ANGLES[i]);
  }
  return values;
}

constexpr double atan2_against_three(double y) { return trig_atan2(y, 3.0); }

// The compiler evaluates constexpr code with exact IEEE double operations,
// never fused: the code the processor runs must give the same bits, which a
// fused multiply-add or wider registers would not.
TEST(Trig, RunTimeGivesTheBitsOfCompileTime) {
  constexpr auto sines = apply(sin_of);
  constexpr auto cosines = apply(cos_of);
  constexpr auto angles = apply(atan2_against_three);
  int differing = 0;
  for (std::size_t i = 0; i < ANGLE_COUNT; ++i) {
    volatile double opaque = ANGLES[i];
    const double x = opaque;
    const bool same = std::bit_cast<uint64_t>(trig_sin(x)) == std::bit_cast<uint64_t>(sines[i]) &&
                      std::bit_cast<uint64_t>(trig_cos(x)) == std::bit_cast<uint64_t>(cosines[i]) &&
                      std::bit_cast<uint64_t>(trig_atan2(x, 3.0)) == std::bit_cast<uint64_t>(angles[i]);
    if (!same) {
      ++differing;
      ADD_FAILURE() << "run time differs from compile time at " << x;
    }
    if (differing == 5) {
      break;
    }
  }
}

}  // namespace
