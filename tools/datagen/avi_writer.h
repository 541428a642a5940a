#pragma once

// Motion-JPEG video with a PCM soundtrack in an AVI file, encoded through
// GStreamer (appsrc, jpegenc, avimux), and a copy of it that browsers play.

#include "canvas/canvas.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>

struct FilmFormat {
  int width = 0;
  int height = 0;
  int frames_per_second = 25;
  int frame_count = 0;
  int audio_rate = 44100;  // stereo, 16-bit
  int jpeg_quality = 85;
};

// Asks draw_frame for every frame in turn (its index and a canvas of the
// film's size, opaque 0xAARRGGBB) and writes the film with the interleaved
// stereo sound beside it. Throws std::runtime_error when GStreamer fails.
void avi_write(const std::filesystem::path& path, const FilmFormat& format,
               const std::function<void(int, Canvas&)>& draw_frame, std::span<const int16_t> sound);

// The AVI film as browsers play it: its pictures as decoded from the JPEGs,
// encoded again as VP9, and its sound resampled to 48 kHz as Opus, in a WebM
// file. The same AVI gives the same bytes. Throws std::runtime_error when
// GStreamer fails.
void webm_write_from_avi(const std::filesystem::path& avi, const std::filesystem::path& webm);
