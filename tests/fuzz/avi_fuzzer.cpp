// Arbitrary bytes as the film's AVI file: through our AVI reader, the first
// pictures it finds through libjpeg-turbo into our conversion, and its sound.
#include "platform/film_avi.h"
#include "platform/film_picture.h"

#include <algorithm>
#include <cstdlib>

namespace {

// A hostile file may list thousands of pictures: a few show the decoder's
// paths, and keep each input fast.
constexpr std::size_t PICTURES_DECODED = 4;
constexpr int WIDTH = 37;
constexpr int HEIGHT = 23;

bool inside(const FilmAvi& film, const AviChunk& chunk) {
  return chunk.offset <= film.bytes.size() && chunk.size <= film.bytes.size() - chunk.offset;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
  FilmAvi film;
  if (!film_avi_read(std::vector<uint8_t>(bytes, bytes + size), film)) {
    return 0;
  }
  if (!std::all_of(film.pictures.begin(), film.pictures.end(), [&](const AviChunk& c) { return inside(film, c); }) ||
      (film.avi.audio && !std::all_of(film.avi.audio->chunks.begin(), film.avi.audio->chunks.end(),
                                      [&](const AviChunk& c) { return inside(film, c); })) ||
      !std::is_sorted(film.picture_times.begin(), film.picture_times.end())) {
    std::abort();
  }
  JpegPicture picture;
  std::vector<uint32_t> pixels(static_cast<std::size_t>(WIDTH * HEIGHT));
  for (std::size_t i = 0; i < std::min(film.pictures.size(), PICTURES_DECODED); ++i) {
    if (film_avi_decode(film, i, picture)) {
      film_picture_convert(jpeg_planes(picture), WIDTH, HEIGHT, pixels);
    }
  }
  const std::vector<float> sound = film_avi_sound(film);
  if (sound.size() % 2 != 0) {
    std::abort();
  }
  film_avi_picture_at(film, avi_length(film.avi) / 2);
  return 0;
}
