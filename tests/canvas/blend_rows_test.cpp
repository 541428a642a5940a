/*
 * Checks each row kernel of the canvas blend code against a per-pixel formula from
 * reference_blends, once per instruction level. expect_matches_reference builds random destination
 * and source rows with random_rows and runs the kernel on them one pixel past the start of their
 * vectors. It then compares every output pixel with the reference applied to the saved input, and
 * checks that the guard pixel before the row and the whole source were left as they were. Each
 * TEST_P pairs one kernel call with its formula, and the suite is instantiated over
 * EVERY_SIMD_LEVEL.
 */
#include "canvas/blend_rows.h"
#include "platform/simd.h"
#include "tests/canvas/reference_blends.h"
#include "tests/support/simd_levels.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// Row lengths around the four-pixel step, plus a long odd one.
constexpr std::array COUNTS = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 13, 16, 17, 31, 257};
constexpr int ROUNDS = 40;
constexpr int LONG_RUN_ROUNDS = 10;

// Random pixels whose alphas favour the values the formulas treat specially.
uint32_t random_alpha(std::mt19937& random) {
  constexpr std::array<uint32_t, 6> special_alphas = {0, 1, 200, 201, 254, 255};
  // A pick below 6, six chances in ten, takes a special alpha; otherwise any byte is drawn, so the
  // special values still turn up often.
  const uint32_t pick = random() % 10;
  return pick < special_alphas.size() ? special_alphas[pick] : random() & 0xFF;
}

struct Rows {
  std::vector<uint32_t> dst;
  std::vector<uint32_t> src;
};

// Rows one pixel into their blocks, so the vector loads are unaligned. With
// a longest run above 1 the source alphas come in runs of up to that many
// equal values, as in pictures with transparent and opaque areas.
Rows random_rows(std::mt19937& random, std::size_t count, uint32_t longest_run) {
  const bool alpha_runs = longest_run > 1;
  // Both rows hold count + 1 pixels; index 0 is a guard that the kernel is handed past and must
  // not touch.
  Rows rows{std::vector<uint32_t>(count + 1), std::vector<uint32_t>(count + 1)};
  uint32_t alpha = 0;
  std::size_t run_left = 0;
  for (std::size_t i = 0; i <= count; ++i) {
    // With runs off, a new alpha is drawn for every pixel; with runs on, run_left counts down from
    // 1 + random() % longest_run, so longest_run 12 gives runs of 1 to 12 equal alphas.
    if (!alpha_runs || run_left == 0) {
      alpha = random_alpha(random);
      run_left = 1 + random() % longest_run;
    }
    --run_left;
    // Only the source alphas come in runs; every destination alpha is drawn afresh.
    rows.dst[i] = (random_alpha(random) << 24) | (random() & 0x00FFFFFFu);
    rows.src[i] = (alpha << 24) | (random() & 0x00FFFFFFu);
  }
  return rows;
}

using Kernel = std::function<void(uint32_t* dst, const uint32_t* src, std::size_t count)>;
using Reference = std::function<uint32_t(uint32_t dst, uint32_t src, std::size_t index, std::size_t count)>;

// The kernel, at the test's level, on random rows of every length against the formula, pixel by pixel.
void expect_matches_reference(const Kernel& kernel, const Reference& reference) {
  // A fixed seed gives the same rows on every run, so a failing pixel can be reproduced.
  std::mt19937 random(12345);
  for (int count : COUNTS) {
    // Every other round with runs of alphas; a last few with runs long
    // enough to fill the widest vector steps.
    for (int round = 0; round < ROUNDS + LONG_RUN_ROUNDS; ++round) {
      SCOPED_TRACE(std::to_string(count) + " pixels");
      // Round 0 gives 1, round 1 gives 12, alternating up to round 39; rounds 40 to 49 use runs of
      // up to 40.
      const uint32_t longest_run = round >= ROUNDS ? 40 : round % 2 == 1 ? 12 : 1;
      Rows rows = random_rows(random, static_cast<std::size_t>(count), longest_run);
      // The reference is fed from this copy, so a kernel that overwrites an input before using it
      // shows up as a mismatch.
      const Rows before = rows;
      kernel(rows.dst.data() + 1, rows.src.data() + 1, static_cast<std::size_t>(count));
      ASSERT_EQ(rows.dst[0], before.dst[0]) << "wrote before the row";
      ASSERT_EQ(rows.src, before.src) << "wrote into the source";
      for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
        // Pixel i of the kernel's row is element i + 1 of the vectors, since the row starts one
        // pixel in.
        ASSERT_EQ(rows.dst[i + 1], reference(before.dst[i + 1], before.src[i + 1], i, count))
            << std::hex << "pixel " << i << ": dst " << before.dst[i + 1] << ", src " << before.src[i + 1];
      }
    }
  }
}

// Each test runs once per instruction level.
using BlendRows = AtEverySimdLevel<>;

TEST_P(BlendRows, BlendMatchesTheFormula) {
  expect_matches_reference(
      [](uint32_t* dst, const uint32_t* src, std::size_t count) { canvas_row_blend(dst, src, count, BlendSource{}); },
      [](uint32_t d, uint32_t s, std::size_t, std::size_t) { return reference_blend(d, s); });
}

TEST_P(BlendRows, TintedBlendMatchesTheFormula) {
  // The tints cover an opaque colour, one with alpha 0 and one with alpha 0x80.
  for (uint32_t colour : {0xFFFF0000u, 0x00123456u, 0x80FFFFFFu}) {
    SCOPED_TRACE(colour);
    expect_matches_reference(
        [colour](uint32_t* dst, const uint32_t* src, std::size_t count) {
          canvas_row_blend(dst, src, count, blend_source(colour, true));
        },
        [colour](uint32_t d, uint32_t s, std::size_t, std::size_t) {
          return reference_blend(d, reference_tint(s, colour));
        });
  }
}

TEST_P(BlendRows, FadeMatchesTheFormula) {
  for (uint32_t level : {0u, 1u, 128u, 254u, 255u}) {
    SCOPED_TRACE(level);
    expect_matches_reference(
        [level](uint32_t* dst, const uint32_t* src, std::size_t count) {
          // The reference ignores the destination pixel: the result depends only on source, level
          // and colour.
          canvas_row_fade(dst, src, count, level, 0xC0FF8001u);
        },
        [level](uint32_t, uint32_t s, std::size_t, std::size_t) { return reference_fade(s, level, 0xC0FF8001u); });
  }
}

TEST_P(BlendRows, FadeIntoMatchesTheFormula) {
  for (uint32_t level : {0u, 1u, 128u, 254u, 255u}) {
    SCOPED_TRACE(level);
    expect_matches_reference(
        [level](uint32_t* dst, const uint32_t* src, std::size_t count) {
          canvas_row_fade_into(dst, src, count, level, 0x7F10FFEEu);
        },
        [level](uint32_t, uint32_t s, std::size_t, std::size_t) { return reference_fade_into(s, level, 0x7F10FFEEu); });
  }
}

TEST_P(BlendRows, AddMatchesTheFormulaAndSkipsAnOddLastPixel) {
  expect_matches_reference(
      [](uint32_t* dst, const uint32_t* src, std::size_t count) { canvas_row_add(dst, src, count); },
      [](uint32_t d, uint32_t s, std::size_t index, std::size_t count) {
        // For count 5, indices 0 to 3 go through reference_add and index 4 must keep its
        // destination value; count 0 checks nothing.
        const bool left_over = count % 2 == 1 && index == count - 1;
        return left_over ? d : reference_add(d, s);
      });
}

TEST_P(BlendRows, CrossfadeMatchesTheFormula) {
  for (uint32_t level : {0u, 1u, 128u, 254u}) {
    SCOPED_TRACE(level);
    expect_matches_reference(
        [level](uint32_t* dst, const uint32_t* src, std::size_t count) {
          canvas_row_crossfade(dst, src, count, level);
        },
        [level](uint32_t d, uint32_t s, std::size_t, std::size_t) { return reference_crossfade(d, s, level); });
  }
}

TEST_P(BlendRows, FadeWorksInPlace) {
  std::vector<uint32_t> row = {0xFF804020u, 0x12345678u, 0x00000000u, 0xFFFFFFFFu, 0x80808080u};
  const std::vector<uint32_t> before = row;
  // Source and destination are the same row here, so each pixel must be read before its result is
  // stored over it.
  canvas_row_fade(row.data(), row.data(), row.size(), 200, 0xFF0000FFu);
  for (std::size_t i = 0; i < row.size(); ++i) {
    EXPECT_EQ(row[i], reference_fade(before[i], 200, 0xFF0000FFu)) << i;
  }
}

// Each instantiation is named by simd_level_test_name after its level.
INSTANTIATE_TEST_SUITE_P(Levels, BlendRows, testing::ValuesIn(EVERY_SIMD_LEVEL), simd_level_test_name);

}  // namespace
