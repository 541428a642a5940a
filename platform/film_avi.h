#pragma once

#include "platform/avi.h"
#include "platform/jpeg.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A film read from an AVI file by our own reader (platform/avi.h), its
// pictures decoded by libjpeg-turbo (platform/jpeg.h): what the film layers
// without GStreamer play and record.

struct FilmAvi {
  std::vector<uint8_t> bytes;  // the whole file
  AviFile avi;
  // The pictures in order: each frame with data, and its time in nanoseconds
  // (a frame without data shows the picture before it).
  std::vector<AviChunk> pictures;
  std::vector<uint64_t> picture_times;
};

// The largest file read: a film of ours is a few megabytes.
inline constexpr uint64_t FILM_AVI_MAX_BYTES = uint64_t{1} << 30;

// Reads and parses the file at `path`. False, with the reason in `error`
// when given, when it is missing, unreadable, too large or not an AVI file.
bool film_avi_load(const char* path, FilmAvi& film, std::string* error = nullptr);

// The same for a file's bytes already read.
bool film_avi_read(std::vector<uint8_t> bytes, FilmAvi& film, std::string* error = nullptr);

// The picture shown `time` nanoseconds after the start: the last one whose
// time has been reached; nothing before the first.
std::optional<std::size_t> film_avi_picture_at(const FilmAvi& film, uint64_t time);

// Decodes picture `index` (below film.pictures.size()).
bool film_avi_decode(const FilmAvi& film, std::size_t index, JpegPicture& picture, std::string* error = nullptr);

// The sound track as interleaved stereo samples (left, right) in -1..1 at its
// own rate (film.avi.audio->sample_rate), a mono track on both sides; empty
// without one.
std::vector<float> film_avi_sound(const FilmAvi& film);
