#pragma once

#include <cstdint>
#include <filesystem>

// Writes a small AVI made by GStreamer: `frames` pictures at 10 per second of
// one solid colour 0xRRGGBB (motion JPEG) and a sine tone of the same length.
// Returns false when it could not be made.
bool make_test_video(const std::filesystem::path& file, int frames, uint32_t rgb, int width = 64,
                     int height = 48);
