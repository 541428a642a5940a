#include "platform/simd.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The limit caps the level the kernels use, and lifting it gives the best one back.
TEST(Simd, TheLevelIsTheBestOneAtMostTheLimit) {
  const auto levels = simd_levels();
  ASSERT_FALSE(levels.empty());
  EXPECT_EQ(levels.front(), SimdLevel::scalar);
  EXPECT_EQ(levels.back(), simd_best_level());
  EXPECT_EQ(simd_best_level() == SimdLevel::scalar, TUK_X86_SIMD == 0);
  for (SimdLevel limit : {SimdLevel::scalar, SimdLevel::sse2, SimdLevel::avx2}) {
    simd_limit_level(limit);
    EXPECT_EQ(simd_level(), std::min(limit, simd_best_level())) << simd_level_name(limit);
  }
  EXPECT_EQ(simd_level(), simd_best_level());
}

int scalar_form() { return 0; }
int sse2_form() { return 1; }
int avx2_form() { return 2; }

// simd_pick gives the form of the level in force; a level without a form of
// its own is served by the next narrower one.
TEST(Simd, PickTakesTheLevelsFormOrTheNextNarrowerOne) {
  using Form = int (*)();
  const SimdForms<Form> every_level{scalar_form, sse2_form, avx2_form};
  const SimdForms<Form> up_to_sse2{scalar_form, sse2_form};
  const SimdForms<Form> scalar_alone{scalar_form};
  for (SimdLevel limit : {SimdLevel::scalar, SimdLevel::sse2, SimdLevel::avx2}) {
    simd_limit_level(limit);
    const int level = static_cast<int>(simd_level());
    EXPECT_EQ(simd_pick(every_level)(), level) << simd_level_name(limit);
    EXPECT_EQ(simd_pick(up_to_sse2)(), std::min(level, 1)) << simd_level_name(limit);
    EXPECT_EQ(simd_pick(scalar_alone)(), 0) << simd_level_name(limit);
  }
  simd_limit_level(SimdLevel::avx2);
}

}  // namespace
