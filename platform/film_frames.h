#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

// A film read picture by picture and its sound track read whole, decoded as
// fast as it can be (no clock): for recording the show, where the film's time
// is the recording's, not the wall clock's. Decoded by GStreamer
// (film_frames.cpp), or, in builds without it, a motion-JPEG AVI file by our
// own reader and libjpeg-turbo (film_frames_avi.cpp); either way the
// pictures are made from the decoder's planes by platform/film_picture.h, so
// both give the same pixels.

struct FilmFrames;  // one film being read

void film_frames_close(FilmFrames* film);

struct FilmFramesCloser {
  void operator()(FilmFrames* film) const { film_frames_close(film); }
};
using FilmFramesHandle = std::unique_ptr<FilmFrames, FilmFramesCloser>;

// Opens the film at `path` with every picture scaled (bilinear) to width x
// height, ready at its first picture. Null when the file is missing or holds
// no picture that can be decoded, with the reason in `error` when given.
FilmFramesHandle film_frames_open(const char* path, int width, int height, std::string* error = nullptr);

// Nanoseconds from the start to the end of the film (its longest stream), as a
// playback lasts; 0 when the decoder cannot tell.
uint64_t film_frames_length(const FilmFrames* film);

// The picture shown `time` nanoseconds after the start: the last one whose
// time has been reached. Times may only grow between rewinds. Pixels are
// 0xXXRRGGBB, width x height, rows width apart; empty before the first
// picture or when decoding fails.
std::span<const uint32_t> film_frames_picture_at(FilmFrames* film, uint64_t time);

// Back to the first picture, for the next playback.
void film_frames_rewind(FilmFrames* film);

// The film's whole sound track at `rate` Hz as interleaved stereo samples
// (left, right), placed from the start of the film; empty when it has none.
// Resampled by GStreamer's audioresample, or without GStreamer by SDL's
// resampler, which plays the live film's sound there.
std::vector<float> film_sound_read(const char* path, int rate);
