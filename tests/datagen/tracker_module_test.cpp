/*
 * Writes a small module with one sample, two patterns and a three-entry order. It then checks
 * bytes at fixed offsets of the classic M.K. layout, the four-byte packing of pattern cells, and
 * that modules the format cannot hold are refused.
 */
#include "tools/datagen/tracker_module.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// 20 title bytes, 31 sample headers of 30 bytes each, the song length, a restart byte, a 128-entry
// order table and the four-byte tag at 1080.
constexpr std::size_t HEADER_BYTES = 1084;
// 64 rows of 4 channels, each cell 4 bytes.
constexpr std::size_t PATTERN_BYTES = 64 * 4 * 4;

Module small_module() {
  Module module;
  module.title = "frost";
  ModSample sample;
  sample.name = "bell";
  // The header counts in words, so these 1000 bytes are written as 500, and the loop, given here
  // in bytes, as 100 and 300.
  sample.data.assign(1000, 7);
  sample.volume = 48;
  sample.loop_start = 200;
  sample.loop_length = 600;
  module.samples.push_back(sample);
  module.patterns.resize(2);
  module.patterns[1][3][2] = {12, 1, MOD_EFFECT_SET_VOLUME, 0x20};  // C-2, row 3, channel 3
  module.patterns[1][63][0] = {35, 17, MOD_EFFECT_NONE, 0};         // B-3 with sample 17
  module.order = {1, 0, 1};
  return module;
}

int word_at(const std::vector<uint8_t>& bytes, std::size_t at) { return bytes[at] << 8 | bytes[at + 1]; }

TEST(TrackerModule, WritesTheClassicLayout) {
  const std::vector<uint8_t> bytes = mod_write(small_module());
  ASSERT_EQ(bytes.size(), HEADER_BYTES + 2 * PATTERN_BYTES + 1000);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), std::string("frost\0", 6));
  // First sample header at byte 20: name, length in words, finetune, volume, loop in words.
  EXPECT_EQ(std::string(bytes.begin() + 20, bytes.begin() + 24), "bell");
  EXPECT_EQ(word_at(bytes, 42), 500);
  EXPECT_EQ(bytes[44], 0);
  EXPECT_EQ(bytes[45], 48);
  EXPECT_EQ(word_at(bytes, 46), 100);
  EXPECT_EQ(word_at(bytes, 48), 300);
  // An unused slot: no data, and the one-word loop that means "no loop".
  EXPECT_EQ(word_at(bytes, 72), 0);
  EXPECT_EQ(word_at(bytes, 76), 0);
  EXPECT_EQ(word_at(bytes, 78), 1);
  // Byte 950 follows the 31 headers: song length 3, then a zero, then the order 1, 0, 1 and zeros
  // for the unused entries.
  EXPECT_EQ(bytes[950], 3);
  EXPECT_EQ(bytes[951], 0);
  EXPECT_EQ(bytes[952], 1);
  EXPECT_EQ(bytes[953], 0);
  EXPECT_EQ(bytes[954], 1);
  EXPECT_EQ(bytes[955], 0);
  EXPECT_EQ(std::string(bytes.begin() + 1080, bytes.begin() + 1084), "M.K.");
}

TEST(TrackerModule, PacksCellsWithAmigaPeriods) {
  const std::vector<uint8_t> bytes = mod_write(small_module());
  const std::size_t pattern1 = HEADER_BYTES + PATTERN_BYTES;
  const std::size_t cell = pattern1 + (3 * 4 + 2) * 4;
  // Period 428 = 0x1AC, sample 1, effect C20.
  EXPECT_EQ(bytes[cell], 0x01);
  EXPECT_EQ(bytes[cell + 1], 0xAC);
  EXPECT_EQ(bytes[cell + 2], 0x1C);
  EXPECT_EQ(bytes[cell + 3], 0x20);
  // Period 113 = 0x071; sample 17 splits into the high nibble of byte 0 and of byte 2.
  const std::size_t last = pattern1 + 63 * 16;
  EXPECT_EQ(bytes[last], 0x10);
  EXPECT_EQ(bytes[last + 1], 0x71);
  EXPECT_EQ(bytes[last + 2], 0x10);
  // An empty cell is four zero bytes.
  EXPECT_EQ(bytes[pattern1 + 4], 0);
  EXPECT_EQ(bytes[pattern1 + 7], 0);
}

TEST(TrackerModule, RefusesWhatTheFormatCannotHold) {
  struct Case {
    const char* what;
    void (*spoil)(Module&);
  };
  // Each case breaks one rule on a fresh copy of the module. 999 bytes is not a whole number of
  // words, and 200 + 900 passes the 1000-byte end. The title has 21 characters, order {0} never
  // reaches pattern 1, pattern 2 does not exist, and note 36 is one above B-3.
  const Case cases[] = {
      {"odd sample length", [](Module& m) { m.samples[0].data.resize(999); }},
      {"loop past the end", [](Module& m) { m.samples[0].loop_length = 900; }},
      {"long title", [](Module& m) { m.title = "a title of twenty-one"; }},
      {"pattern no order entry reaches", [](Module& m) { m.order = {0}; }},
      {"order entry without a pattern",
       [](Module& m) {
         m.order = {0, 2};
       }},
      {"volume above 64", [](Module& m) { m.samples[0].volume = 65; }},
      {"note above B-3", [](Module& m) { m.patterns[0][0][0].note = 36; }},
  };
  for (const Case& c : cases) {
    Module module = small_module();
    c.spoil(module);
    EXPECT_THROW(mod_write(module), std::invalid_argument) << c.what;
  }
}

}  // namespace
