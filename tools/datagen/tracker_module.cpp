/*
 * Turns a Module into the bytes of a four-channel, 31-sample ProTracker file. The parts are
 * written in this order: the title, 31 sample headers, the order table, the M.K. tag, the cells of
 * every pattern, and then the data of every sample. Each field is range-checked as it is written,
 * and any failure throws std::invalid_argument naming the field. The sample data follows the
 * patterns in the same order as the headers, which is how players find where each sample starts.
 */
#include "tools/datagen/tracker_module.h"

#include <algorithm>
#include <stdexcept>

namespace {

void require(bool condition, const std::string& what) {
  if (!condition) {
    throw std::invalid_argument("module: " + what);
  }
}

// Writes the text without a terminator and pads it with zero bytes to the fixed field width. A
// text exactly as long as the field fills it completely.
void put_text(std::vector<uint8_t>& out, const std::string& text, std::size_t field) {
  require(text.size() <= field, "text too long: " + text);
  out.insert(out.end(), text.begin(), text.end());
  out.insert(out.end(), field - text.size(), 0);
}

// Writes two bytes, high byte first: 300 becomes 0x01 0x2C. Only the low 16 bits of the value
// reach the file.
void put_word(std::vector<uint8_t>& out, int value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value & 0xFF));
}

void put_sample_header(std::vector<uint8_t>& out, const ModSample& sample) {
  const int bytes = static_cast<int>(sample.data.size());
  require(bytes % 2 == 0 && bytes <= MOD_MAX_SAMPLE_BYTES, "sample length of " + sample.name);
  require(sample.volume >= 0 && sample.volume <= 64, "volume of " + sample.name);
  require(sample.loop_start % 2 == 0 && sample.loop_length % 2 == 0, "odd loop in " + sample.name);
  require(sample.loop_start >= 0 && sample.loop_length >= 0 && sample.loop_start + sample.loop_length <= bytes,
          "loop outside " + sample.name);
  put_text(out, sample.name, 22);
  // Lengths are stored in words, so the byte count must be even. 131070 bytes is 65535 words, the
  // largest number a word can hold.
  put_word(out, bytes / 2);
  out.push_back(0);  // finetune: the samples are tuned by their data
  out.push_back(static_cast<uint8_t>(sample.volume));
  // Without a loop the format stores start 0 and a length of one word.
  const bool looped = sample.loop_length > 0;
  put_word(out, looped ? sample.loop_start / 2 : 0);
  put_word(out, looped ? sample.loop_length / 2 : 1);
}

void put_cell(std::vector<uint8_t>& out, const ModCell& cell) {
  require(cell.note >= -1 && cell.note < MOD_NOTE_COUNT, "note out of range");
  require(cell.sample >= 0 && cell.sample <= MOD_SAMPLE_SLOTS, "sample number out of range");
  require(cell.effect >= 0 && cell.effect <= 0xF && cell.param >= 0 && cell.param <= 0xFF, "effect out of range");
  // A period of 0 marks a cell without a note.
  const int period = cell.note < 0 ? 0 : MOD_PERIODS[static_cast<std::size_t>(cell.note)];
  // The sample number is split across two nibbles. Its high nibble shares byte 0 with the top 4
  // bits of the period, and its low nibble shares byte 2 with the effect. For example, note 24
  // (period 214) with sample 7 and effect 0xC gives 0x00 0xD6 0x7C, followed by the parameter.
  out.push_back(static_cast<uint8_t>((cell.sample & 0xF0) | (period >> 8)));
  out.push_back(static_cast<uint8_t>(period & 0xFF));
  out.push_back(static_cast<uint8_t>(((cell.sample & 0x0F) << 4) | cell.effect));
  out.push_back(static_cast<uint8_t>(cell.param));
}

}  // namespace

std::vector<uint8_t> mod_write(const Module& module) {
  require(module.samples.size() <= MOD_SAMPLE_SLOTS, "too many samples");
  require(!module.order.empty() && module.order.size() <= 128, "order length");
  require(!module.patterns.empty() && module.patterns.size() <= 128, "pattern count");
  for (int pattern : module.order) {
    require(pattern >= 0 && pattern < static_cast<int>(module.patterns.size()), "order entry");
  }

  std::vector<uint8_t> out;
  put_text(out, module.title, 20);
  for (int slot = 0; slot < MOD_SAMPLE_SLOTS; ++slot) {
    const bool used = slot < static_cast<int>(module.samples.size());
    // Slots past the last sample get a default ModSample, with an empty name and no data.
    put_sample_header(out, used ? module.samples[static_cast<std::size_t>(slot)] : ModSample{});
  }
  out.push_back(static_cast<uint8_t>(module.order.size()));
  out.push_back(0);  // restart at the first order entry
  for (int i = 0; i < 128; ++i) {
    const bool used = i < static_cast<int>(module.order.size());
    out.push_back(static_cast<uint8_t>(used ? module.order[static_cast<std::size_t>(i)] : 0));
  }
  put_text(out, "M.K.", 4);
  // Players read as many patterns as the highest order entry names, so every
  // stored pattern must be reachable from the order table.
  const int highest = *std::max_element(module.order.begin(), module.order.end());
  require(highest + 1 == static_cast<int>(module.patterns.size()), "unused trailing patterns");
  for (const ModPattern& pattern : module.patterns) {
    for (const ModRow& row : pattern) {
      for (const ModCell& cell : row) {
        put_cell(out, cell);
      }
    }
  }
  for (const ModSample& sample : module.samples) {
    for (int8_t value : sample.data) {
      out.push_back(static_cast<uint8_t>(value));
    }
  }
  return out;
}
