#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

// A stretch of a test video: `frames` pictures of one solid colour 0xRRGGBB.
struct VideoSegment {
  int frames = 0;
  uint32_t rgb = 0;
};

// Writes a small AVI made by GStreamer: the segments one after another at 10
// pictures per second (motion JPEG), with a sine tone as long as the pictures.
// Returns false when it could not be made.
bool make_test_video(const std::filesystem::path& file, std::span<const VideoSegment> segments, int width = 64,
                     int height = 48);

// Runs a gst-launch description that writes a file, to its end. Returns false
// when it cannot be built or fails.
bool run_writing_pipeline(const std::string& description);
