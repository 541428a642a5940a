#include "tests/support/tracker_module.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int SAMPLE_COUNT = 31;
constexpr int SAMPLE_HEADER_SIZE = 30;
constexpr int ROWS = 64;
constexpr int CHANNELS = 4;
constexpr int SQUARE_LENGTH = 64;  // bytes, one period of the wave
constexpr int PERIOD_C2 = 428;
constexpr int SQUARE_SAMPLE = 1;  // sample numbers start at 1

void put_word_be(std::vector<uint8_t>& bytes, std::size_t at, int value) {
  bytes[at] = static_cast<uint8_t>(value >> 8);
  bytes[at + 1] = static_cast<uint8_t>(value);
}

}  // namespace

std::vector<uint8_t> make_tracker_module() {
  constexpr std::size_t samples_at = 20;
  constexpr std::size_t song_length_at = samples_at + SAMPLE_COUNT * SAMPLE_HEADER_SIZE;
  constexpr std::size_t tag_at = song_length_at + 2 + 128;
  constexpr std::size_t pattern_at = tag_at + 4;
  constexpr std::size_t sample_data_at = pattern_at + ROWS * CHANNELS * 4;

  std::vector<uint8_t> bytes(sample_data_at + SQUARE_LENGTH, 0);
  std::memcpy(bytes.data(), "fixture", 7);

  // Sample 1: length, volume 64, loop over the whole wave (all in words).
  const std::size_t sample = samples_at;
  std::memcpy(&bytes[sample], "square", 6);
  put_word_be(bytes, sample + 22, SQUARE_LENGTH / 2);
  bytes[sample + 25] = 64;
  put_word_be(bytes, sample + 26, 0);
  put_word_be(bytes, sample + 28, SQUARE_LENGTH / 2);

  bytes[song_length_at] = 1;        // one order
  bytes[song_length_at + 1] = 127;  // restart byte as trackers write it
  // Order table all zero: pattern 0.
  std::memcpy(&bytes[tag_at], "M.K.", 4);

  // Row 0, channel 0: sample 1 at C-2, no effect.
  bytes[pattern_at] = static_cast<uint8_t>((SQUARE_SAMPLE & 0xF0) | (PERIOD_C2 >> 8));
  bytes[pattern_at + 1] = static_cast<uint8_t>(PERIOD_C2 & 0xFF);
  bytes[pattern_at + 2] = static_cast<uint8_t>((SQUARE_SAMPLE & 0x0F) << 4);

  const auto wave = bytes.begin() + static_cast<std::ptrdiff_t>(sample_data_at);
  std::fill(wave, wave + SQUARE_LENGTH / 2, static_cast<uint8_t>(100));
  std::fill(wave + SQUARE_LENGTH / 2, wave + SQUARE_LENGTH, static_cast<uint8_t>(156) /* -100 */);
  return bytes;
}
