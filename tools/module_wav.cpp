// tuk_module_wav MODULE [OUT.wav]: plays a tracker module through libopenmpt,
// as the demo does, and reports what a listener would notice first: the
// library's log, the length, and the level of every eight seconds (peak and
// RMS in dBFS). With an output name it also writes the sound as a WAV file.

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr int RATE = 44100;

void print_log(const char* message, void*) { std::printf("libopenmpt: %s\n", message); }

// Converts to dBFS, where 1.0 is full scale. Silence gives −999 instead of minus infinity.
double decibels(double level) { return level > 0 ? 20 * std::log10(level) : -999.0; }

// Writes the low byte first, as RIFF expects.
void put_le(std::ofstream& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
}

// frames holds interleaved stereo floats, and each float becomes one 16-bit sample, so data_bytes
// is the count times 2.
void write_wav(const char* name, const std::vector<float>& frames) {
  std::ofstream out(name, std::ios::binary);
  const auto data_bytes = static_cast<uint32_t>(frames.size() * 2);
  out.write("RIFF", 4);
  // The RIFF size excludes its first 8 bytes: the 36 header bytes after them plus the data.
  put_le(out, 36 + data_bytes, 4);
  out.write("WAVEfmt ", 8);
  put_le(out, 16, 4);
  put_le(out, 1, 2);  // PCM
  put_le(out, 2, 2);
  put_le(out, RATE, 4);
  // Byte rate is 2 channels × 2 bytes × RATE, and the block align below is the 4 bytes of one
  // stereo frame.
  put_le(out, RATE * 4, 4);
  put_le(out, 4, 2);
  put_le(out, 16, 2);
  out.write("data", 4);
  put_le(out, data_bytes, 4);
  for (float sample : frames) {
    // Clamps, scales to ±32767 and rounds. The int16_t-to-uint16_t cast keeps the two's-complement
    // bits for put_le.
    put_le(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767))), 2);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s MODULE [OUT.wav]\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int error = 0;
  openmpt_module* module = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), print_log, nullptr, nullptr,
                                                              nullptr, &error, nullptr, nullptr);
  if (module == nullptr) {
    std::fprintf(stderr, "libopenmpt refused the module (error %d)\n", error);
    return 1;
  }
  std::printf("channels %d, duration %.2f s\n", openmpt_module_get_num_channels(module),
              openmpt_module_get_duration_seconds(module));

  std::vector<float> frames;
  std::vector<float> block(2 * 1024);
  // The call returns the number of stereo frames written, reaching 0 when the song ends. Each
  // frame is two floats, so 2 × count are copied.
  while (std::size_t count = openmpt_module_read_interleaved_float_stereo(module, RATE, 1024, block.data())) {
    frames.insert(frames.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(2 * count));
  }
  openmpt_module_destroy(module);

  // The window is counted in floats: 2 × 44100 × 8 = 705600 per eight seconds.
  const std::size_t window = 2 * static_cast<std::size_t>(RATE) * 8;
  double total_square = 0;
  float total_peak = 0;
  for (std::size_t start = 0; start < frames.size(); start += window) {
    const std::size_t end = std::min(frames.size(), start + window);
    double square = 0;
    float peak = 0;
    for (std::size_t i = start; i < end; ++i) {
      square += static_cast<double>(frames[i]) * frames[i];
      peak = std::max(peak, std::abs(frames[i]));
    }
    total_square += square;
    total_peak = std::max(total_peak, peak);
    // Dividing a float index by 2 × RATE gives seconds, so 705600 gives 8.0. The last window may
    // be short, and its RMS divides by its own length.
    std::printf("%6.1f s  peak %6.1f dB  rms %6.1f dB\n", static_cast<double>(start) / (2 * RATE), decibels(peak),
                decibels(std::sqrt(square / static_cast<double>(end - start))));
  }
  std::printf("whole   peak %6.1f dB  rms %6.1f dB\n", decibels(total_peak),
              decibels(std::sqrt(total_square / static_cast<double>(frames.size()))));
  // The WAV is written only when a second argument is given, after the report.
  if (argc > 2) {
    write_wav(argv[2], frames);
  }
  return 0;
}
