// platform/film_frames.h without GStreamer: the film read by our own AVI
// reader, its pictures decoded by libjpeg-turbo, its sound resampled by SDL.

#include "platform/film_avi.h"
#include "platform/film_frames.h"
#include "platform/film_picture.h"

#include <SDL.h>

#include <algorithm>

struct FilmFrames {
  FilmAvi film;
  int width = 0;
  int height = 0;
  JpegPicture decoded;
  std::vector<uint32_t> picture;     // the picture reached last; empty before the first
  std::optional<std::size_t> shown;  // its index in film.pictures
};

void film_frames_close(FilmFrames* film) { std::unique_ptr<FilmFrames> closing(film); }

FilmFramesHandle film_frames_open(const char* path, int width, int height, std::string* error) {
  auto frames = std::make_unique<FilmFrames>();
  if (!film_avi_load(path, frames->film, error)) {
    return nullptr;
  }
  if (frames->film.pictures.empty()) {
    if (error) {
      *error = "no motion-JPEG picture stream";
    }
    return nullptr;
  }
  // A first picture that cannot be decoded means a film that cannot be shown.
  std::string why;
  if (!film_avi_decode(frames->film, 0, frames->decoded, &why)) {
    if (error) {
      *error = "its first picture cannot be decoded: " + why;
    }
    return nullptr;
  }
  frames->width = width;
  frames->height = height;
  return FilmFramesHandle(frames.release());
}

uint64_t film_frames_length(const FilmFrames* film) { return avi_length(film->film.avi); }

std::span<const uint32_t> film_frames_picture_at(FilmFrames* film, uint64_t time) {
  const std::optional<std::size_t> reached = film_avi_picture_at(film->film, time);
  if (reached && reached != film->shown) {
    film->shown = reached;
    // A picture that cannot be decoded leaves the one before on the screen.
    if (film_avi_decode(film->film, *reached, film->decoded)) {
      film->picture.resize(static_cast<std::size_t>(film->width) * static_cast<std::size_t>(film->height));
      film_picture_convert(jpeg_planes(film->decoded), film->width, film->height, film->picture);
    }
  }
  return film->picture;
}

void film_frames_rewind(FilmFrames* film) {
  film->picture.clear();
  film->shown.reset();
}

std::vector<float> film_sound_read(const char* path, int rate) {
  FilmAvi film;
  std::vector<float> sound;
  if (!film_avi_load(path, film) || !film.avi.audio || rate <= 0) {
    return sound;
  }
  std::vector<float> track = film_avi_sound(film);
  const int track_rate = film.avi.audio->sample_rate;
  const uint64_t frames =
      (static_cast<uint64_t>(track.size() / 2) * static_cast<uint64_t>(rate) + static_cast<uint64_t>(track_rate) / 2) /
      static_cast<uint64_t>(track_rate);
  // SDL's resampler, through which the live film's sound plays here. Flushed,
  // SDL 2.26 still keeps the last few hundred input frames back for its
  // filter: silence after the track brings them out, and the result is cut
  // to the track's length at the new rate.
  constexpr std::size_t SILENCE_FRAMES = 4096;
  track.resize(track.size() + 2 * SILENCE_FRAMES, 0.0f);
  SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_F32SYS, 2, track_rate, AUDIO_F32SYS, 2, rate);
  if (!stream) {
    return sound;
  }
  constexpr std::size_t PIECE = 1 << 18;  // samples handed over at a time: SDL counts bytes in an int
  for (std::size_t at = 0; at < track.size(); at += PIECE) {
    const std::size_t count = std::min(PIECE, track.size() - at);
    SDL_AudioStreamPut(stream, track.data() + at, static_cast<int>(count * sizeof(float)));
  }
  SDL_AudioStreamFlush(stream);
  sound.resize(static_cast<std::size_t>(std::max(SDL_AudioStreamAvailable(stream), 0)) / sizeof(float));
  const int got = SDL_AudioStreamGet(stream, sound.data(), static_cast<int>(sound.size() * sizeof(float)));
  SDL_FreeAudioStream(stream);
  sound.resize(static_cast<std::size_t>(std::max(got, 0)) / sizeof(float));
  sound.resize(2 * static_cast<std::size_t>(frames), 0.0f);
  return sound;
}
