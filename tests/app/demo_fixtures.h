#pragma once

#include "tests/support/video_fixture.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>

// Small stand-ins for the files the demo reads, written by the tests.

// Writes a PNG of 0xAARRGGBB pixels; with `alpha` false the alpha bytes are
// left out (a truecolour picture without alpha).
void write_png(const std::filesystem::path& file, int width, int height,
               const std::function<uint32_t(int x, int y)>& pixel, bool alpha);

// The five pictures of the right half, in the order they are shown, each a
// solid colour of its own size, and where the demo places them.
struct StagePicture {
  const char* name;
  uint32_t colour;
  int width;
  int height;
  int x;
  int y;
};
inline constexpr std::array<StagePicture, 5> STAGE_PICTURES{{
    {"intro.png", 0xFFDC1E1E, 60, 40, 265, 128},
    {"creds.png", 0xFF1E1EDC, 50, 30, 265, 128},
    {"greets.png", 0xFFDCDC1E, 70, 20, 265, 128},
    {"card.png", 0xFFDC1EDC, 40, 60, 265, 128},
    {"right.png", 0xFF1EDCDC, 80, 50, 320, 64},
}};

inline constexpr int SCROLLER_PICTURE_WIDTH = 256;
inline constexpr int SCROLLER_PICTURE_HEIGHT = 1900;  // 100 s at 15 rows a second, plus a screen

// An opaque scroller whose every pixel tells its row and column apart.
uint32_t coded_scroller_pixel(int x, int y);

// A scroller transparent but for an opaque orange bar in columns
// SCROLLER_BAR_FIRST to SCROLLER_BAR_LAST.
inline constexpr int SCROLLER_BAR_FIRST = 100;
inline constexpr int SCROLLER_BAR_LAST = 119;
inline constexpr uint32_t SCROLLER_BAR_COLOUR = 0xFFFF8000;
uint32_t barred_scroller_pixel(int x, int y);

// snow.png: a white disc, opaque in the middle, fading out to the edges.
void write_snow_picture(const std::filesystem::path& directory);
void write_stage_pictures(const std::filesystem::path& directory);

// Everything the demo reads, in `directory`: the seven pictures (the scroller
// with its bar), data/kelvra.mod and data/dance.avi made of `video`.
void write_demo_data_set(const std::filesystem::path& directory, std::span<const VideoSegment> video);
