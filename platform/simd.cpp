/*
 * Detects the processor's widest vector level once, on first call, and combines it with a
 * process-wide limit: simd_level gives the lower of the two, and simd_levels lists every level up
 * to the detected one.
 */
#include "platform/simd.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array ALL_LEVELS = {SimdLevel::scalar, SimdLevel::sse2, SimdLevel::avx2};

SimdLevel level_limit = SimdLevel::avx2;

SimdLevel detect_best_level() {
#if TUK_X86_SIMD
  // Also before any constructor has run: the detection may come from a static initialiser.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? SimdLevel::avx2 : SimdLevel::sse2;
#else
  return SimdLevel::scalar;
#endif
}

}  // namespace

SimdLevel simd_best_level() {
  static const SimdLevel best = detect_best_level();
  return best;
}

std::span<const SimdLevel> simd_levels() {
  // The enum's order matches ALL_LEVELS, so the best level's value plus one counts the levels:
  // avx2 (2) gives all three.
  return std::span(ALL_LEVELS).first(static_cast<std::size_t>(simd_best_level()) + 1);
}

void simd_limit_level(SimdLevel limit) { level_limit = limit; }

SimdLevel simd_level() { return std::min(simd_best_level(), level_limit); }

const char* simd_level_name(SimdLevel level) {
  switch (level) {
    case SimdLevel::scalar:
      return "scalar";
    case SimdLevel::sse2:
      return "sse2";
    case SimdLevel::avx2:
      return "avx2";
  }
  return "?";
}
