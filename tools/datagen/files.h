#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

// Writes the bytes to the file, replacing what was there. Throws std::runtime_error on failure.
void write_file(const std::filesystem::path& path, std::span<const uint8_t> bytes);
