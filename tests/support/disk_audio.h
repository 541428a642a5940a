#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

// SDL's "disk" audio driver writes everything played to a raw file instead of
// a device. Our output is 32-bit float stereo, so the file is a float stream.

// Routes SDL audio opened from now on into `file`, at about real-time pace.
void use_disk_audio(const std::filesystem::path& file);

// Routes SDL audio to its dummy driver, which plays nothing at real-time
// pace, unless a driver has been chosen already.
void use_dummy_audio_unless_chosen();

// SDL audio drivers that open no device on any machine: ALSA, given a
// configuration without devices (as on a machine without a sound card,
// libasound then explains its failure on standard error unless told not to),
// and a driver SDL does not have.
inline constexpr std::array<const char*, 2> FAILING_AUDIO_DRIVERS{"alsa", "no-such-driver"};

// Routes SDL audio opened from now on to `driver`, with ALSA's configuration
// an empty file written into `directory`.
void use_failing_audio_driver(const char* driver, const std::filesystem::path& directory);

// Waits until the file holds at least `bytes` bytes; false after `timeout_ms`.
bool wait_for_file_size(const std::filesystem::path& file, std::uintmax_t bytes, int timeout_ms);

// Samples stored in the file, from sample `first` on.
std::vector<float> read_disk_audio(const std::filesystem::path& file, std::size_t first = 0);

// True when some sample is clearly away from zero.
bool is_audible(std::span<const float> samples);
