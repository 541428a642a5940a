/*
 * Chooses SDL's audio driver through environment variables, which affect only devices opened
 * afterwards. It also reads the disk driver's output back as raw floats once the file has grown
 * large enough.
 */
#include "tests/support/disk_audio.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>

void use_disk_audio(const std::filesystem::path& file) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
}

// The last argument 0 keeps an SDL_AUDIODRIVER that is already set.
void use_dummy_audio_unless_chosen() { setenv("SDL_AUDIODRIVER", "dummy", 0); }

void use_failing_audio_driver(const char* driver, const std::filesystem::path& directory) {
  const std::filesystem::path config = directory / "no-devices.conf";
  // The temporary stream creates or empties the file and closes it at once.
  std::ofstream{config};
  setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
  setenv("SDL_AUDIODRIVER", driver, 1);
}

bool wait_for_file_size(const std::filesystem::path& file, std::uintmax_t bytes, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code error;
    // On error file_size returns the largest value, so the error must be checked as well.
    if (std::filesystem::file_size(file, error) >= bytes && !error) {
      return true;
    }
    // Polls every 5 ms until the deadline.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

std::vector<float> read_disk_audio(const std::filesystem::path& file, std::size_t first) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Trailing bytes short of a float are dropped: with 10 bytes and first 1, the result is the one
  // float at bytes 4 to 7.
  const std::size_t count = bytes.size() / sizeof(float);
  std::vector<float> samples(count > first ? count - first : 0);
  std::copy_n(bytes.data() + first * sizeof(float), samples.size() * sizeof(float),
              reinterpret_cast<char*>(samples.data()));
  return samples;
}

bool is_audible(std::span<const float> samples) {
  return std::any_of(samples.begin(), samples.end(), [](float s) { return std::fabs(s) > 0.01f; });
}
