#pragma once

// Tests of the instruction-set forms run once per level, every level named
// whether or not this processor (or a build without the vector paths) offers
// it: a level not offered is reported as skipped, by name, so that a runner
// without AVX2 does not pass as if its form had been checked.
#include "platform/simd.h"

#include <gtest/gtest.h>

#include <string>

inline constexpr SimdLevel EVERY_SIMD_LEVEL[] = {SimdLevel::scalar, SimdLevel::sse2, SimdLevel::avx2};

inline std::string simd_level_test_name(const testing::TestParamInfo<SimdLevel>& param) {
  return simd_level_name(param.param);
}

// Why a test of `level` cannot run here; empty when it can.
inline std::string simd_level_missing(SimdLevel level) {
  if (level <= simd_best_level()) {
    return {};
  }
  return std::string(simd_level_name(level)) + " is not offered by this processor or build: its form is not tested";
}

// The fixture of every such test, on top of `Base`: it holds the kernels to
// the test's level (simd_limit_level), so that the kernels' own entry points
// run that level's form, and lifts the limit afterwards. Instantiate with
// testing::ValuesIn(EVERY_SIMD_LEVEL) and simd_level_test_name; a SetUp of
// its own returns when IsSkipped().
template <typename Base = testing::Test>
class AtEverySimdLevel : public Base, public testing::WithParamInterface<SimdLevel> {
 protected:
  void SetUp() override {
    Base::SetUp();
    if (const std::string missing = simd_level_missing(this->GetParam()); !missing.empty()) {
      GTEST_SKIP() << missing;
    }
    simd_limit_level(this->GetParam());
  }
  void TearDown() override {
    simd_limit_level(SimdLevel::avx2);
    Base::TearDown();
  }
};
