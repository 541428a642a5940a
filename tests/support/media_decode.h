#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

// A video file read back through GStreamer as a player reads it: what its
// streams are, the pictures shown at chosen times and the whole sound.

struct DecodedPicture {
  uint64_t time = 0;  // asked for, nanoseconds
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0xXXRRGGBB, rows width apart
};

struct DecodedMedia {
  bool ok = false;           // the file was read to its end without an error
  std::string container;     // caps name of the container, e.g. "video/quicktime"
  std::string video_format;  // of the coded picture stream, e.g. "video/x-h264"
  std::string audio_format;  // of the coded sound stream, e.g. "audio/mpeg"
  int width = 0;
  int height = 0;
  int fps = 0;  // frames a second (whole numbers only)
  int sample_rate = 0;
  int channels = 0;
  uint64_t duration = 0;                 // the file's, nanoseconds
  int picture_count = 0;                 // pictures decoded
  uint64_t pictures_end = 0;             // where the last picture ends, nanoseconds
  std::vector<DecodedPicture> pictures;  // one for each time asked, in that order
  std::vector<float> sound;              // interleaved stereo at sound_rate, from time 0
};

// How decoded pictures become RGB: exactly by the matrix and range the
// stream declares, each chroma sample covering its 2 x 2 block; or as a
// GStreamer player shows them, by videoconvert's default conversion.
enum class PictureConversion { exact, gstreamer };

// Reads `file`; `picture_times` (seconds, increasing) choose the pictures
// kept: the one shown at each time. The sound is decoded at `sound_rate`.
DecodedMedia decode_media(const std::filesystem::path& file, std::span<const double> picture_times,
                          int sound_rate = 48000, PictureConversion conversion = PictureConversion::exact);

// The pictures numbered `frames` (from 0, increasing) of a width x height
// video file, decoded and turned into RGB by ffmpeg's command-line tool with
// its defaults, as most players other than GStreamer's show them. Empty when
// ffmpeg fails.
std::vector<std::vector<uint32_t>> decode_frames_with_ffmpeg(const std::filesystem::path& file, int width, int height,
                                                             std::span<const int> frames);

// Peak signal-to-noise ratio of two pictures of the same size over their
// red, green and blue channels, in decibels (infinite when equal).
double psnr(std::span<const uint32_t> a, std::span<const uint32_t> b);

// The same for one channel: its bit position in 0xXXRRGGBB (16 red, 8 green, 0 blue).
double channel_psnr(std::span<const uint32_t> a, std::span<const uint32_t> b, int shift);

// The power of one frequency in interleaved stereo samples (left and right
// averaged) between two times, per sample (Goertzel).
double tone_power(std::span<const float> stereo, int rate, double frequency, double from_seconds, double to_seconds);
