#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

// SDL's "disk" audio driver writes everything played to a raw file instead of
// a device. Our output is 32-bit float stereo, so the file is a float stream.

// Routes SDL audio opened from now on into `file`, at about real-time pace.
void use_disk_audio(const std::filesystem::path& file);

// Waits until the file holds at least `bytes` bytes; false after `timeout_ms`.
bool wait_for_file_size(const std::filesystem::path& file, std::uintmax_t bytes, int timeout_ms);

// Samples stored in the file, from sample `first` on.
std::vector<float> read_disk_audio(const std::filesystem::path& file, std::size_t first = 0);

// True when some sample is clearly away from zero.
bool is_audible(std::span<const float> samples);
