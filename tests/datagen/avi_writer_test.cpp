#include "tools/datagen/avi_writer.h"

#include "canvas/canvas.h"
#include "tests/support/media_decode.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Flat pictures at the ends of every channel and between them: a film that
// stores them at the wrong range comes back with black lifted and white
// dimmed by a dozen levels or more.
constexpr std::array<uint32_t, 6> COLOURS = {0x000000, 0xFFFFFF, 0x808080, 0xFF0000, 0x00FF00, 0x0000FF};
constexpr int FPS = 5;

std::array<double, COLOURS.size()> picture_times() {
  std::array<double, COLOURS.size()> times{};
  for (std::size_t i = 0; i < times.size(); ++i) {
    times[i] = (static_cast<double>(i) + 0.5) / FPS;
  }
  return times;
}

// How far the colour that most of the picture shows is from `expected`, in
// the worst channel (the picture's middle: JPEG rings at the borders of a
// flat block no more than inside it, but keep clear of the edges).
int farthest_channel(const DecodedPicture& picture, uint32_t expected) {
  const uint32_t middle =
      picture.pixels[static_cast<std::size_t>(picture.height / 2) * picture.width + picture.width / 2];
  int farthest = 0;
  for (int shift : {0, 8, 16}) {
    farthest = std::max(
        farthest, std::abs(static_cast<int>((middle >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF)));
  }
  return farthest;
}

void expect_colours(const std::filesystem::path& file) {
  const auto times = picture_times();
  const DecodedMedia media = decode_media(file, times);
  ASSERT_TRUE(media.ok) << file;
  ASSERT_EQ(media.pictures.size(), COLOURS.size()) << file;
  for (std::size_t i = 0; i < COLOURS.size(); ++i) {
    EXPECT_LE(farthest_channel(media.pictures[i], COLOURS[i]), 6)
        << file.filename() << ": colour " << std::hex << COLOURS[i];
  }
}

// Both films come back in the colours drawn, as their streams declare them
// (a JPEG's samples span the full range; the web copy says which it holds).
TEST(AviWriter, BothFilmsGiveBackTheColoursDrawn) {
  const ScratchDirectory scratch("avi_writer");
  const std::filesystem::path avi = scratch.path() / "colours.avi";
  const std::filesystem::path webm = scratch.path() / "colours.webm";
  FilmFormat format;
  format.width = 64;
  format.height = 48;
  format.frames_per_second = FPS;
  format.frame_count = static_cast<int>(COLOURS.size());
  format.audio_rate = 22050;
  const std::vector<int16_t> silence(static_cast<std::size_t>(format.audio_rate) * 2 * COLOURS.size() / FPS);
  avi_write(
      avi, format,
      [](int index, Canvas& frame) { canvas_fill(frame, 0xFF000000 | COLOURS[static_cast<std::size_t>(index)]); },
      silence);
  expect_colours(avi);
  webm_write_from_avi(avi, webm);
  expect_colours(webm);
}

}  // namespace
