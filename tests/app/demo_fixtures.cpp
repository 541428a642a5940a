/*
 * Writes the small pictures, module and video that the demo tests load. Each picture goes through
 * write_png, which asks a callback for one 0xAARRGGBB pixel at a time and packs the samples.
 * write_demo_data_set puts every file in place, creating the data subdirectory before anything is
 * written into it.
 */
#include "tests/app/demo_fixtures.h"

#include "tests/assets/png_writer.h"
#include "tests/support/tracker_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

void write_png(const std::filesystem::path& file, int width, int height,
               const std::function<uint32_t(int x, int y)>& pixel, bool alpha) {
  PngPicture picture;
  picture.width = width;
  picture.height = height;
  picture.color_type = alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
  // Samples go row by row as R, G, B, then A when alpha is on: 0x80FF8000 gives 255, 128, 0, 128.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t p = pixel(x, y);
      picture.samples.push_back(static_cast<uint16_t>((p >> 16) & 0xFF));
      picture.samples.push_back(static_cast<uint16_t>((p >> 8) & 0xFF));
      picture.samples.push_back(static_cast<uint16_t>(p & 0xFF));
      if (alpha) {
        picture.samples.push_back(static_cast<uint16_t>(p >> 24));
      }
    }
  }
  const std::vector<uint8_t> bytes = png_write_picture(picture);
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

uint32_t coded_scroller_pixel(int x, int y) {
  // Red holds the low byte of the row, green its high byte and blue the column: x 5, y 300 gives
  // 0xFF2C0105. Rows up to 1900 and columns up to 255 therefore never repeat a colour.
  return 0xFF000000u | static_cast<uint32_t>(y & 0xFF) << 16 | static_cast<uint32_t>(y >> 8) << 8 |
         static_cast<uint32_t>(x & 0xFF);
}

uint32_t barred_scroller_pixel(int x, int) {
  return x >= SCROLLER_BAR_FIRST && x <= SCROLLER_BAR_LAST ? SCROLLER_BAR_COLOUR : 0x00000000u;
}

void write_snow_picture(const std::filesystem::path& directory) {
  constexpr int SIZE = 16;
  write_png(
      directory / "snow.png", SIZE, SIZE,
      [](int x, int y) {
        // Distance from the centre (7.5, 7.5) in units of 8 pixels; alpha is 255 x (1 - distance),
        // clamped and truncated. Pixel (7, 7) gives 232, and corner (0, 0), at about 1.33, gives
        // 0.
        const double distance = std::hypot(x - 7.5, y - 7.5) / 8.0;
        const auto alpha = static_cast<uint32_t>(std::clamp(1.0 - distance, 0.0, 1.0) * 255.0);
        return alpha << 24 | 0xFFFFFF;
      },
      true);
}

void write_stage_pictures(const std::filesystem::path& directory) {
  for (const StagePicture& stage : STAGE_PICTURES) {
    write_png(
        directory / stage.name, stage.width, stage.height, [&](int, int) { return stage.colour; }, false);
  }
}

void write_demo_data_set(const std::filesystem::path& directory, std::span<const VideoSegment> video) {
  std::filesystem::create_directories(directory / "data");
  write_snow_picture(directory);
  write_stage_pictures(directory);
  // The scroller written here is the barred one: transparent except for the orange columns.
  write_png(directory / "scroll.png", SCROLLER_PICTURE_WIDTH, SCROLLER_PICTURE_HEIGHT, barred_scroller_pixel, true);
  const std::vector<uint8_t> module = make_tracker_module();
  std::ofstream(directory / "data" / "kelvra.mod", std::ios::binary)
      .write(reinterpret_cast<const char*>(module.data()), static_cast<std::streamsize>(module.size()));
  // A failed ASSERT here returns from this helper only; the calling test goes on unless it checks
  // for a fatal failure.
  ASSERT_TRUE(make_test_video(directory / "data" / "dance.avi", video));
}
