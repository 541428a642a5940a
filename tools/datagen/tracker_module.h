#pragma once

// A writer for four-channel ProTracker modules ("M.K.", 31 samples): the
// classic layout every tracker and player reads.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int MOD_CHANNELS = 4;
inline constexpr int MOD_ROWS = 64;
inline constexpr int MOD_SAMPLE_SLOTS = 31;
inline constexpr int MOD_NOTE_COUNT = 36;            // C-1 .. B-3
inline constexpr int MOD_MAX_SAMPLE_BYTES = 131070;  // 65535 words

// Amiga periods for finetune 0, index 0 = C-1 up to 35 = B-3.
inline constexpr std::array<uint16_t, MOD_NOTE_COUNT> MOD_PERIODS = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,  //
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,  //
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

// Paula's clock on a PAL Amiga; a period p plays MOD_PAULA_CLOCK / p samples per second.
inline constexpr double MOD_PAULA_CLOCK = 3546895.0;
// Sample rate of C-2, the note at which a sample plays at its own pitch.
inline constexpr double MOD_C2_RATE = MOD_PAULA_CLOCK / 428.0;

// The effect numbers this writer's users need.
enum ModEffect : uint8_t {
  MOD_EFFECT_NONE = 0x0,
  MOD_EFFECT_VOLUME_SLIDE = 0xA,
  MOD_EFFECT_SET_VOLUME = 0xC,
  MOD_EFFECT_EXTENDED = 0xE,
  MOD_EFFECT_SET_SPEED = 0xF,  // below 0x20 ticks per row, from 0x20 beats per minute
};

struct ModSample {
  std::string name;          // at most 22 characters
  std::vector<int8_t> data;  // even length, at most MOD_MAX_SAMPLE_BYTES
  int volume = 64;           // 0 .. 64
  int loop_start = 0;        // bytes, even
  int loop_length = 0;       // bytes, even; 0 plays the sample once
};

// One channel of one row. note is -1 for none, else 0 .. 35 (C-1 .. B-3);
// sample is 0 for none, else 1 .. 31.
struct ModCell {
  int note = -1;
  int sample = 0;
  int effect = MOD_EFFECT_NONE;
  int param = 0;

  bool empty() const { return note < 0 && sample == 0 && effect == MOD_EFFECT_NONE && param == 0; }
};

using ModRow = std::array<ModCell, MOD_CHANNELS>;
using ModPattern = std::array<ModRow, MOD_ROWS>;

struct Module {
  std::string title;               // at most 20 characters
  std::vector<ModSample> samples;  // at most 31; sample number n is samples[n - 1]
  std::vector<ModPattern> patterns;
  std::vector<int> order;  // 1 .. 128 pattern numbers
};

// The file's bytes. Throws std::invalid_argument when a field does not fit the format.
std::vector<uint8_t> mod_write(const Module& module);
