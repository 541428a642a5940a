/*
 * Checks the row converters that take pixels with red, green and blue in bits 16 to 23, 8 to 15
 * and 0 to 7 and write them in 32-, 24- and 16-bit layouts. Each converter's bytes are compared
 * with a plain per-pixel formula written little-endian. The comparison runs over many row lengths
 * and source and destination offsets, with guard bytes around the row. The parameterised tests run
 * once per instruction level. Converter selection and the whole-frame copy are tested once.
 */
#include "display/convert.h"
#include "platform/simd.h"
#include "tests/support/simd_levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Plain per-pixel formulas, written out independently of the converters.
uint32_t r(uint32_t p) { return (p >> 16) & 0xFF; }
uint32_t g(uint32_t p) { return (p >> 8) & 0xFF; }
uint32_t b(uint32_t p) { return p & 0xFF; }

// One output format: its converter, its bytes per pixel, and the formula that gives each pixel's
// expected value.
struct Format {
  const char* name;
  ConvertRowFn convert;
  int bytes;
  uint32_t (*reference)(uint32_t pixel);  // the output value, stored little-endian
};

// rgba32 forces alpha to 0xFF and swap32 stores zero in the top byte, while copy32 keeps the
// source's top byte. The 16-bit formats keep the top 5 or 6 bits of each channel.
const Format FORMATS[] = {
    {"copy32", convert_copy32, 4, [](uint32_t p) { return p; }},
    {"swap32", convert_swap32, 4, [](uint32_t p) { return b(p) << 16 | g(p) << 8 | r(p); }},
    {"rgba32", convert_rgba32, 4, [](uint32_t p) { return 0xFFu << 24 | b(p) << 16 | g(p) << 8 | r(p); }},
    {"rgb24", convert_rgb24, 3, [](uint32_t p) { return r(p) << 16 | g(p) << 8 | b(p); }},
    {"bgr24", convert_bgr24, 3, [](uint32_t p) { return b(p) << 16 | g(p) << 8 | r(p); }},
    {"rgb565", convert_rgb565, 2, [](uint32_t p) { return (r(p) >> 3) << 11 | (g(p) >> 2) << 5 | (b(p) >> 3); }},
    {"bgr565", convert_bgr565, 2, [](uint32_t p) { return (b(p) >> 3) << 11 | (g(p) >> 2) << 5 | (r(p) >> 3); }},
    {"rgb555", convert_rgb555, 2, [](uint32_t p) { return (r(p) >> 3) << 10 | (g(p) >> 3) << 5 | (b(p) >> 3); }},
    {"bgr555", convert_bgr555, 2, [](uint32_t p) { return (b(p) >> 3) << 10 | (g(p) >> 3) << 5 | (r(p) >> 3); }},
};

// Lays out each reference value in format.bytes bytes, least significant first. For example, rgb24
// of 0x12345678 gives 0x345678, stored as 78 56 34.
std::vector<uint8_t> reference_row(const Format& format, const uint32_t* source, int count) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < count; ++i) {
    const uint32_t value = format.reference(source[i]);
    for (int k = 0; k < format.bytes; ++k) {
      bytes.push_back(static_cast<uint8_t>(value >> (8 * k)));
    }
  }
  return bytes;
}

// Runs each test once per instruction level.
using Convert = AtEverySimdLevel<>;

// The whole buffer starts filled with this value, so any byte a converter writes outside its row
// shows up as a changed guard.
constexpr uint8_t GUARD = 0xA5;
constexpr int GUARD_BYTES = 32;

// Converts with the given offsets and checks the written bytes against the
// reference and that nothing outside the row changed.
void check_row(const Format& format, const std::vector<uint32_t>& pixels, int count, int source_offset,
               int destination_offset) {
  SCOPED_TRACE(std::string(format.name) + " count " + std::to_string(count) + " source offset " +
               std::to_string(source_offset) + " destination offset " + std::to_string(destination_offset));
  const uint32_t* source = pixels.data() + source_offset;
  const std::vector<uint8_t> expected = reference_row(format, source, count);

  // Room before the row for the destination offset, then the row itself, then 32 guard bytes after
  // it.
  std::vector<uint8_t> buffer(destination_offset + expected.size() + GUARD_BYTES, GUARD);
  format.convert(source, buffer.data() + destination_offset, count);

  for (int i = 0; i < destination_offset; ++i) {
    ASSERT_EQ(buffer[i], GUARD) << "written before the row at byte " << i;
  }
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(buffer[destination_offset + i], expected[i]) << "byte " << i << " (pixel " << i / format.bytes << ")";
  }
  for (std::size_t i = destination_offset + expected.size(); i < buffer.size(); ++i) {
    ASSERT_EQ(buffer[i], GUARD) << "written past the row at byte " << i;
  }
}

TEST_P(Convert, EveryConverterMatchesTheFormulaForEveryRowLengthAndAlignment) {
  // A fixed seed keeps the pixels, and so any failure, the same from run to run.
  std::mt19937 random(2024);
  std::vector<uint32_t> pixels(80);
  for (uint32_t& p : pixels) {
    p = static_cast<uint32_t>(random());
  }
  for (const Format& format : FORMATS) {
    // Count 0 checks that an empty row writes nothing, and the other lengths end rows with part
    // groups as well as whole ones. The offsets shift where both the source and the destination
    // rows start.
    for (int count = 0; count <= 70; ++count) {
      for (int source_offset = 0; source_offset < 4; ++source_offset) {
        for (int destination_offset = 0; destination_offset < 32; ++destination_offset) {
          check_row(format, pixels, count, source_offset, destination_offset);
        }
      }
    }
  }
}

TEST_P(Convert, WholeRowOfTheDemoWidth) {
  // 512 is a multiple of every group size; every channel value appears.
  std::vector<uint32_t> pixels(512);
  for (uint32_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = (i * 0x01010101u) ^ (i << 16) ^ (i >> 1) ^ 0x5A000000u;
  }
  for (const Format& format : FORMATS) {
    check_row(format, pixels, 512, 0, 0);
  }
}

struct Sample {
  ConvertRowFn convert;
  uint32_t pixel;
  std::vector<uint8_t> bytes;
};

TEST_P(Convert, SamplePixels) {
  // 0xFF808080 has 0x80 in each channel. In 565 that becomes 16, 32, 16, giving 0x8410, stored as
  // 10 84; in 555 it becomes 16, 16, 16, giving 0x4210. The top byte never reaches the 16-bit
  // formats, and white in 555 leaves the top bit clear. swap32 stores 0 where rgba32 stores 0xFF.
  const Sample samples[] = {
      {convert_rgb565, 0xFF808080, {0x10, 0x84}},
      {convert_bgr565, 0xFF808080, {0x10, 0x84}},
      {convert_rgb555, 0xFF808080, {0x10, 0x42}},
      {convert_bgr555, 0xFF808080, {0x10, 0x42}},
      {convert_rgb565, 0xFFFFFFFF, {0xFF, 0xFF}},
      {convert_bgr565, 0xFFFFFFFF, {0xFF, 0xFF}},
      {convert_rgb555, 0xFFFFFFFF, {0xFF, 0x7F}},
      {convert_bgr555, 0xFFFFFFFF, {0xFF, 0x7F}},
      {convert_rgb565, 0x00FF0000, {0x00, 0xF8}},
      {convert_bgr565, 0x00FF0000, {0x1F, 0x00}},
      {convert_rgb24, 0x12345678, {0x78, 0x56, 0x34}},
      {convert_bgr24, 0x12345678, {0x34, 0x56, 0x78}},
      {convert_swap32, 0x12345678, {0x34, 0x56, 0x78, 0x00}},
      {convert_rgba32, 0x12345678, {0x34, 0x56, 0x78, 0xFF}},
      {convert_rgba32, 0x00000000, {0x00, 0x00, 0x00, 0xFF}},
      {convert_copy32, 0x12345678, {0x78, 0x56, 0x34, 0x12}},
  };
  // Each sample alone, and filling rows long enough for the grouped paths.
  for (const Sample& sample : samples) {
    // Lengths 1, 13 and 64 run each sample both as a lone pixel and in rows long enough for
    // grouped code to take part.
    for (int count : {1, 13, 64}) {
      const std::vector<uint32_t> row(count, sample.pixel);
      std::vector<uint8_t> out(sample.bytes.size() * count);
      sample.convert(row.data(), out.data(), count);
      for (int i = 0; i < count; ++i) {
        const std::vector<uint8_t> pixel(out.begin() + i * sample.bytes.size(),
                                         out.begin() + (i + 1) * sample.bytes.size());
        EXPECT_EQ(pixel, sample.bytes) << std::hex << "pixel 0x" << sample.pixel << std::dec << " at " << i << " of "
                                       << count;
      }
    }
  }
}

// A bit count and three channel masks, with the converter convert_select is expected to return, or
// nullptr for none.
struct Selection {
  int32_t bits;
  uint32_t red_mask, green_mask, blue_mask;
  ConvertRowFn expected;
};

// Only the TEST_P tests run per instruction level; ConvertSelect and ConvertFrame below are plain
// tests and run once.
INSTANTIATE_TEST_SUITE_P(Levels, Convert, testing::ValuesIn(EVERY_SIMD_LEVEL), simd_level_test_name);

TEST(ConvertSelect, Table) {
  // The masks must match one layout exactly, at that layout's own bit count. 555 masks at 15 bits,
  // 565 masks at 32 bits, a 6-bit blue mask and mixed 565 and 555 masks all give nullptr.
  const Selection selections[] = {
      {32, 0x00FF0000, 0x0000FF00, 0x000000FF, convert_copy32},
      {32, 0x000000FF, 0x0000FF00, 0x00FF0000, convert_swap32},
      {24, 0xFF0000, 0x00FF00, 0x0000FF, convert_rgb24},
      {24, 0x0000FF, 0x00FF00, 0xFF0000, convert_bgr24},
      {16, 0xF800, 0x07E0, 0x001F, convert_rgb565},
      {16, 0x001F, 0x07E0, 0xF800, convert_bgr565},
      {16, 0x7C00, 0x03E0, 0x001F, convert_rgb555},
      {16, 0x001F, 0x03E0, 0x7C00, convert_bgr555},
      // No match: wrong bit count for the masks, palettised, masks of another layout.
      {15, 0x7C00, 0x03E0, 0x001F, nullptr},
      {8, 0, 0, 0, nullptr},
      {32, 0xFF000000, 0x00FF0000, 0x0000FF00, nullptr},
      {16, 0xF800, 0x03E0, 0x001F, nullptr},
      {16, 0x7C00, 0x07E0, 0x001F, nullptr},
      {16, 0xF800, 0x07E0, 0x003F, nullptr},
      {32, 0xF800, 0x07E0, 0x001F, nullptr},
      {0, 0, 0, 0, nullptr},
  };
  for (const Selection& s : selections) {
    EXPECT_EQ(convert_select(s.bits, s.red_mask, s.green_mask, s.blue_mask), s.expected)
        << s.bits << std::hex << " 0x" << s.red_mask << " 0x" << s.green_mask << " 0x" << s.blue_mask;
  }
}

TEST(ConvertFrame, ContiguousAndPaddedRowsGiveTheSamePixels) {
  constexpr int width = 13;
  constexpr int height = 5;
  std::mt19937 random(7);
  std::vector<uint32_t> frame(width * height);
  for (uint32_t& p : frame) {
    p = static_cast<uint32_t>(random());
  }
  for (const Format& format : FORMATS) {
    SCOPED_TRACE(format.name);
    const int row_bytes = width * format.bytes;
    for (int padding : {0, 3, 64}) {
      // Padding 0 packs the rows back to back, 3 shifts where each later row starts, and 64 leaves
      // a wide gap that must stay untouched.
      const int pitch = row_bytes + padding;
      std::vector<uint8_t> destination(static_cast<std::size_t>(pitch) * height, GUARD);
      // The source rows are contiguous, so the source pitch is width × 4 bytes; only the
      // destination carries padding.
      convert_frame(format.convert, format.bytes, reinterpret_cast<const uint8_t*>(frame.data()), width * 4,
                    destination.data(), pitch, width, height);
      for (int row = 0; row < height; ++row) {
        const std::vector<uint8_t> expected = reference_row(format, frame.data() + row * width, width);
        const uint8_t* written = destination.data() + row * pitch;
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), written)) << "row " << row << " padding " << padding;
        EXPECT_TRUE(std::all_of(written + row_bytes, written + pitch, [](uint8_t v) { return v == GUARD; }))
            << "padding written in row " << row;
      }
    }
  }
}

}  // namespace
