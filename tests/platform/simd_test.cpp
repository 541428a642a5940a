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

}  // namespace
