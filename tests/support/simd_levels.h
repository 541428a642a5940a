#pragma once

// Tests of the instruction-set paths run once per level, every level named
// whether or not this processor (or a build without the vector paths) offers
// it: a level not offered is reported as skipped, by name, so that a runner
// without AVX2 does not pass as if its path had been checked.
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
  return std::string(simd_level_name(level)) + " is not offered by this processor or build: its path is not tested";
}
