/*
 * Reads an AVI file into memory and turns it into a list of pictures with their times, plus a
 * sound track. film_avi_load reads the bytes and passes them to film_avi_read, which parses them
 * and collects every video frame that holds data. The chunks only give offsets into film.bytes, so
 * the film must keep those bytes for film_avi_decode and film_avi_sound to read from.
 */
#include "platform/film_avi.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

bool film_avi_load(const char* path, FilmAvi& film, std::string* error) {
  const auto refuse = [&](const std::string& why) {
    if (error) {
      *error = why;
    }
    return false;
  };
  std::error_code ignored;
  // Opening at the end (ate) lets tellg report the file's size with no extra read.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!std::filesystem::is_regular_file(path, ignored) || !in) {
    return refuse("not found or unreadable");
  }
  const std::streamoff size = in.tellg();
  if (size < 0) {
    return refuse("not found or unreadable");
  }
  if (static_cast<uint64_t>(size) > FILM_AVI_MAX_BYTES) {
    return refuse("larger than 1 GiB");
  }
  std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    return refuse("not found or unreadable");
  }
  return film_avi_read(std::move(bytes), film, error);
}

bool film_avi_read(std::vector<uint8_t> bytes, FilmAvi& film, std::string* error) {
  // The bytes go into the film before parsing because the parsed chunks are offsets into this
  // buffer.
  film.bytes = std::move(bytes);
  std::optional<AviFile> avi = avi_parse(film.bytes, error);
  if (!avi) {
    return false;
  }
  film.avi = std::move(*avi);
  film.pictures.clear();
  film.picture_times.clear();
  if (film.avi.video) {
    const std::vector<AviChunk>& frames = film.avi.video->frames;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      // Frames of size zero are left out, so film_avi_picture_at lands on the picture before them.
      if (frames[i].size > 0) {
        film.pictures.push_back(frames[i]);
        film.picture_times.push_back(avi_frame_time(*film.avi.video, i));
      }
    }
  }
  return true;
}

std::optional<std::size_t> film_avi_picture_at(const FilmAvi& film, uint64_t time) {
  // upper_bound finds the first time past `time`, and the one before it is the picture shown. With
  // times 0, 40 and 80 ms, 50 ms gives index 1.
  const auto after = std::upper_bound(film.picture_times.begin(), film.picture_times.end(), time);
  if (after == film.picture_times.begin()) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(after - film.picture_times.begin() - 1);
}

bool film_avi_decode(const FilmAvi& film, std::size_t index, JpegPicture& picture, std::string* error) {
  // at() throws when `index` is out of range.
  const AviChunk& chunk = film.pictures.at(index);
  return jpeg_decode(std::span(film.bytes).subspan(chunk.offset, chunk.size), picture, error);
}

std::vector<float> film_avi_sound(const FilmAvi& film) {
  std::vector<float> sound;
  if (!film.avi.audio) {
    return sound;
  }
  const AviAudio& audio = *film.avi.audio;
  // Sample frames may straddle chunks: the chunks' bytes are one stream.
  std::vector<uint8_t> pcm;
  pcm.reserve(static_cast<std::size_t>(audio.bytes));
  for (const AviChunk& chunk : audio.chunks) {
    pcm.insert(pcm.end(), film.bytes.begin() + static_cast<std::ptrdiff_t>(chunk.offset),
               film.bytes.begin() + static_cast<std::ptrdiff_t>(chunk.offset + chunk.size));
  }
  const std::size_t bytes_per_sample = static_cast<std::size_t>(audio.bits) / 8;
  // This counts samples across all channels. 1000 bytes of 16-bit stereo with block_align 4 gives
  // 250 frames, or 500 samples.
  const std::size_t samples = pcm.size() / static_cast<std::size_t>(audio.block_align) * audio.channels;
  // Stereo keeps the same count; mono is doubled so each sample fills both sides.
  sound.resize(samples * 2 / audio.channels);
  for (std::size_t i = 0; i < samples; ++i) {
    const uint8_t* at = pcm.data() + i * bytes_per_sample;
    // As GStreamer's audioconvert: full scale is 2^15 (or 2^7), unsigned 8-bit centred on 128.
    const float value = audio.bits == 16 ? static_cast<float>(static_cast<int16_t>(at[0] | at[1] << 8)) / 32768.0f
                                         : static_cast<float>(at[0] - 128) / 128.0f;
    if (audio.channels == 2) {
      sound[i] = value;
    } else {
      sound[2 * i] = sound[2 * i + 1] = value;
    }
  }
  return sound;
}
