#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// A small reader of AVI files with motion-JPEG pictures and PCM sound, the
// kind the data set's film is: the headers of the first picture stream and
// the first sound stream, and where each of their chunks lies. It walks the
// movi list itself (as the idx1 index lists it), so a file cut short keeps
// the chunks it still holds whole. Every read is checked against the bytes
// given: a damaged or hostile file gives an error or fewer chunks, never a
// read outside them.

// A chunk's data inside the file's bytes.
struct AviChunk {
  std::size_t offset = 0;
  std::size_t size = 0;
};

struct AviVideo {
  uint32_t scale = 1;  // a frame lasts scale / rate seconds
  uint32_t rate = 0;
  std::vector<AviChunk> frames;  // one JPEG picture each; empty: the picture before stays
};

struct AviAudio {
  int channels = 0;        // 1 or 2
  int sample_rate = 0;     // sample frames a second
  int bits = 0;            // 8 (unsigned) or 16 (signed, little-endian)
  int block_align = 0;     // bytes of one sample frame
  uint32_t byte_rate = 0;  // bytes a second, as the header says
  std::vector<AviChunk> chunks;
  uint64_t bytes = 0;  // in all the chunks
};

struct AviFile {
  std::optional<AviVideo> video;  // the first motion-JPEG stream
  std::optional<AviAudio> audio;  // the first PCM stream
};

// Reads the structure of the AVI file in `bytes`. Nothing when it is not an
// AVI file, with the reason in `error` when given; streams of other kinds
// are left out.
std::optional<AviFile> avi_parse(std::span<const uint8_t> bytes, std::string* error = nullptr);

// Nanoseconds from the start of the film to frame `frame`.
uint64_t avi_frame_time(const AviVideo& video, std::size_t frame);

// Nanoseconds from the start to the end of the longest stream.
uint64_t avi_length(const AviFile& file);
