/*
 * Checks the pixel combine modes against a reference that works one byte at a time.
 * `reference_combine` spells out each mode for each channel. `combined` runs the library's
 * `sr_combine`, which updates its first operand in place, and checks that the second operand is
 * left unchanged. `TableCases` pins hand-worked results for both the library and the reference.
 * The random tests compare four forms against the reference: the scalar entry, `sr_combine1`, the
 * four-pixel `sr_combine4` when `TUK_X86_SIMD` is set, and the eight-pixel `sr_combine8`, which is
 * skipped on processors without AVX2.
 */
#include "platform/simd.h"
#include "render/combine.h"

#if TUK_X86_SIMD
#include "render/combine_avx2.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

namespace {

// The combine table written out channel by channel: the reference the packed
// arithmetic must match exactly.
uint32_t reference_combine(int32_t mode, uint32_t first, uint32_t second) {
  // Byte i of the packed pixel, so 0 is the low byte (blue in `pixel`'s layout) and 3 is alpha.
  const auto channel = [](uint32_t pixel, int i) { return (pixel >> (8 * i)) & 0xFFu; };
  const uint32_t alpha = channel(second, 3);
  uint32_t result = 0;
  for (int i = 0; i < 4; ++i) {
    const uint32_t d = channel(first, i);
    const uint32_t s = channel(second, i);
    // In mode 3, channel 0 takes its weight from the second pixel's byte 2 and the reverse, while
    // green and alpha use their own byte. For second = pixel(255, 255, 0, 0), red's weight is
    // blue's 0, so red keeps d, and alpha gives (0·0 + 255·255) >> 8 = 254.
    const uint32_t weight = channel(second, i == 0 ? 2 : i == 2 ? 0 : i);  // red and blue swap weights
    uint32_t value = d;
    switch (mode) {
      case 0:
        // The >> 8 divides by 256, not 255, so 255 modulated by white gives 254 rather than 255.
        value = (d * s) >> 8;
        break;
      case 1:
        // With 255 and 255: (65025 >> 8) + 255 = 254 + 255 = 509, clamped to 255.
        value = std::min(255u, ((d * s) >> 8) + s);
        break;
      case 2:
        value = (d + s) >> 1;
        break;
      case 3:
        value = (d * (255 - weight) + s * weight) >> 8;
        break;
      case 5:
        // Reverse subtraction floors at zero, so s = 128 and d = 129 give 0 rather than wrapping.
        value = s > d ? s - d : 0;
        break;
      case 6:
        value = (d * (255 - alpha) + s * alpha) >> 8;
        break;
      case 7:
        // The added (d·alpha) >> 8 vanishes at alpha 0, leaving (d·255) >> 8, which is one step
        // darker: 128 gives 32640 >> 8 = 127.
        value = std::min(255u, ((d * (255 - alpha) + s * alpha) >> 8) + ((d * alpha) >> 8));
        break;
      // Modes 4, 8 and any other value, including negatives, leave the first pixel as it was.
      default:
        break;
    }
    result |= value << (8 * i);
  }
  return result;
}

// `EXPECT_EQ` rather than `ASSERT_EQ`, so a write to the second operand is reported while the
// caller's check still runs on the result.
uint32_t combined(int32_t mode, uint32_t first, uint32_t second) {
  const uint32_t kept_second = second;
  sr_combine(mode, &first, &second);
  EXPECT_EQ(second, kept_second) << "mode " << mode << " wrote its second operand";
  return first;
}

// Alpha goes in the top byte and blue in the low byte, matching channel 3 and channel 0 of the
// reference.
uint32_t pixel(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

TEST(Combine, TableCases) {
  struct Case {
    const char* what;
    int32_t mode;
    uint32_t first, second, expected;
  };
  const Case cases[] = {
      {"modulate by white darkens one step", 0, pixel(128, 64, 32, 16), 0xFFFFFFFF, pixel(127, 63, 31, 15)},
      {"modulate 255 by white", 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFEFEFEFE},
      {"modulate-add saturates", 1, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
      {"modulate-add onto zero", 1, 0, pixel(128, 128, 128, 128), pixel(128, 128, 128, 128)},
      {"average truncates", 2, 0xFFFFFFFF, 0, pixel(127, 127, 127, 127)},
      {"colour weights swap red and blue", 3, 0, pixel(255, 255, 0, 0), pixel(254, 0, 0, 0)},
      {"off keeps first", 4, 0x12345678, 0xFFFFFFFF, 0x12345678},
      {"reverse subtract", 5, pixel(16, 32, 48, 64), pixel(128, 128, 128, 128), pixel(112, 96, 80, 64)},
      {"reverse subtract floors at 0", 5, pixel(200, 10, 129, 128), pixel(128, 128, 128, 128), pixel(0, 118, 0, 0)},
      {"alpha blend with opaque white", 6, pixel(0, 17, 200, 99), 0xFFFFFFFF, 0xFEFEFEFE},
      {"alpha blend with alpha 0", 6, pixel(18, 52, 86, 120), pixel(0, 255, 255, 255), pixel(17, 51, 85, 119)},
      {"alpha add with alpha 0 still darkens", 7, pixel(128, 255, 128, 255), pixel(0, 9, 9, 9),
       pixel(127, 254, 127, 254)},
      {"alpha add saturates", 7, pixel(128, 128, 128, 128), 0xFFFFFFFF, 0xFFFFFFFF},
      {"alpha add of half alpha onto zero", 7, 0, pixel(128, 255, 255, 255), pixel(64, 127, 127, 127)},
      {"mode 8 keeps first", 8, 0x12345678, 0xFFFFFFFF, 0x12345678},
      {"mode -1 keeps first", -1, 0x12345678, 0xFFFFFFFF, 0x12345678},
  };
  // Each expected value is checked against the reference too, so an error in the table itself
  // shows up as a "(reference)" failure.
  for (const Case& c : cases) {
    EXPECT_EQ(combined(c.mode, c.first, c.second), c.expected) << c.what;
    EXPECT_EQ(reference_combine(c.mode, c.first, c.second), c.expected) << c.what << " (reference)";
  }
}

// Random pixels, with extreme bytes mixed in, through every mode: the scalar
// entry point and the four-pixel form agree with the table.
TEST(Combine, PackedArithmeticMatchesTheTableOnRandomPixels) {
  // A fixed seed makes any failing pixel pair reproducible.
  std::mt19937 random(20240611);
  const uint32_t extremes[] = {0x00000000, 0xFFFFFFFF, 0xFF000000, 0x00FFFFFF, 0x80808080, 0x7F7F7F7F, 0x01FE01FE};
  const auto draw = [&]() -> uint32_t {
    // About one draw in eight takes an extreme value, so saturation, zero alpha and full alpha
    // come up far more often than uniform random pixels would give.
    return random() % 8 == 0 ? extremes[random() % std::size(extremes)] : static_cast<uint32_t>(random());
  };
  const auto check_four = [&](auto mode_constant) {
    // The mode must be a compile-time constant because `sr_combine4` and `sr_combine1` take it as
    // a template argument; the `integral_constant` carries it into the generic lambda.
    constexpr int32_t mode = decltype(mode_constant)::value;
    for (int i = 0; i < 20000; ++i) {
      // 16-byte alignment is required by `_mm_load_si128` and `_mm_store_si128`.
      alignas(16) std::array<uint32_t, 4> first{};
      alignas(16) std::array<uint32_t, 4> second{};
      for (std::size_t k = 0; k < 4; ++k) {
        first[k] = draw();
        second[k] = draw();
      }
      alignas(16) std::array<uint32_t, 4> result{};
#if TUK_X86_SIMD
      _mm_store_si128(reinterpret_cast<__m128i*>(result.data()),
                      sr_combine4<mode>(_mm_load_si128(reinterpret_cast<const __m128i*>(first.data())),
                                        _mm_load_si128(reinterpret_cast<const __m128i*>(second.data()))));
#endif
      for (std::size_t k = 0; k < 4; ++k) {
        const uint32_t expected = reference_combine(mode, first[k], second[k]);
        // Without SIMD the store above is compiled out and `result` stays zero, so its check is
        // skipped at run time.
        if (TUK_X86_SIMD) {
          ASSERT_EQ(result[k], expected) << "mode " << mode << std::hex << " " << first[k] << " " << second[k];
        }
        ASSERT_EQ(combined(mode, first[k], second[k]), expected) << "mode " << mode;
        ASSERT_EQ(sr_combine1<mode>(first[k], second[k]), expected) << "mode " << mode;
      }
    }
  };
  check_four(std::integral_constant<int32_t, 0>{});
  check_four(std::integral_constant<int32_t, 1>{});
  check_four(std::integral_constant<int32_t, 2>{});
  check_four(std::integral_constant<int32_t, 3>{});
  check_four(std::integral_constant<int32_t, 4>{});
  check_four(std::integral_constant<int32_t, 5>{});
  check_four(std::integral_constant<int32_t, 6>{});
  check_four(std::integral_constant<int32_t, 7>{});
  check_four(std::integral_constant<int32_t, 8>{});
  check_four(std::integral_constant<int32_t, -1>{});
}

#if TUK_X86_SIMD

// Eight pixels a register where the processor has AVX2: the same results.
template <int32_t Mode>
[[gnu::target("avx2")]] void combine_eight(const uint32_t* first, const uint32_t* second, uint32_t* result) {
  // The `gnu::target("avx2")` attribute lets AVX2 instructions compile here without enabling them
  // for the whole file, so this is only called after the processor check. Unaligned loads and
  // stores are used because the arrays carry no 32-byte alignment.
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(second));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(result), sr_combine8<Mode>(a, b));
}

TEST(Combine, EightPixelFormMatchesTheTable) {
  // Running AVX2 instructions on a processor without them would fault, so the test is skipped
  // rather than failed.
  if (simd_best_level() < SimdLevel::avx2) {
    GTEST_SKIP() << "no AVX2 on this processor";
  }
  std::mt19937 random(20240612);
  const auto check_eight = [&](auto mode_constant) {
    constexpr int32_t mode = decltype(mode_constant)::value;
    for (int i = 0; i < 20000; ++i) {
      std::array<uint32_t, 8> first{};
      std::array<uint32_t, 8> second{};
      for (std::size_t k = 0; k < 8; ++k) {
        first[k] = static_cast<uint32_t>(random());
        // Alphas of 0 and 255 often: the blends' ends.
        second[k] = static_cast<uint32_t>(random()) | (random() % 4 == 0 ? 0xFF000000u : 0u);
        // About one in four keeps alpha 255 from the line above, and about one in four then clears
        // alpha to 0, so both ends of the blends are exercised.
        second[k] &= random() % 4 == 0 ? 0x00FFFFFFu : 0xFFFFFFFFu;
      }
      std::array<uint32_t, 8> result{};
      combine_eight<mode>(first.data(), second.data(), result.data());
      for (std::size_t k = 0; k < 8; ++k) {
        ASSERT_EQ(result[k], reference_combine(mode, first[k], second[k]))
            << "mode " << mode << " pixel " << k << std::hex << " " << first[k] << " " << second[k];
      }
    }
  };
  check_eight(std::integral_constant<int32_t, 0>{});
  check_eight(std::integral_constant<int32_t, 1>{});
  check_eight(std::integral_constant<int32_t, 2>{});
  check_eight(std::integral_constant<int32_t, 3>{});
  check_eight(std::integral_constant<int32_t, 4>{});
  check_eight(std::integral_constant<int32_t, 5>{});
  check_eight(std::integral_constant<int32_t, 6>{});
  check_eight(std::integral_constant<int32_t, 7>{});
  check_eight(std::integral_constant<int32_t, 8>{});
}

#endif

}  // namespace
