// Writes the fuzzer's seed corpus: one small valid PNG for each colour type,
// depth and option the decoder handles. Deterministic, so the committed files
// can be written again byte for byte.
#include "tests/assets/png_writer.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct Seed {
  const char* name;
  int color_type;
  int bit_depth;
  bool interlaced;
  bool transparency;
};

constexpr Seed SEEDS[] = {
    {"rgb8", PNG_COLOR_TYPE_RGB, 8, false, false},
    {"rgb8-key", PNG_COLOR_TYPE_RGB, 8, false, true},
    {"rgb16", PNG_COLOR_TYPE_RGB, 16, false, false},
    {"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false},
    {"rgba8-interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true, false},
    {"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false},
    {"palette1", PNG_COLOR_TYPE_PALETTE, 1, false, false},
    {"palette2-interlaced", PNG_COLOR_TYPE_PALETTE, 2, true, false},
    {"palette4-alpha", PNG_COLOR_TYPE_PALETTE, 4, false, true},
    {"palette8", PNG_COLOR_TYPE_PALETTE, 8, false, false},
    {"grey1", PNG_COLOR_TYPE_GRAY, 1, false, false},
    {"grey4-key", PNG_COLOR_TYPE_GRAY, 4, false, true},
    {"grey8-interlaced", PNG_COLOR_TYPE_GRAY, 8, true, false},
    {"grey16", PNG_COLOR_TYPE_GRAY, 16, false, false},
    {"grey-alpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false},
    {"grey-alpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, true, false},
};

// A 13 x 11 picture of diagonal ramps: odd sizes leave partial bytes and
// partial interlace blocks at the edges.
PngPicture seed_picture(const Seed& seed) {
  PngPicture picture{13, 11, seed.color_type, seed.bit_depth, seed.interlaced, {}, {}, {}, {}};
  const int max_sample = (1 << seed.bit_depth) - 1;
  const int channels = png_channel_count(seed.color_type);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      for (int c = 0; c < channels; ++c) {
        picture.samples.push_back(static_cast<uint16_t>(((x + 1) * (c + 3) * 977 + y * 5077) % (max_sample + 1)));
      }
    }
  }
  if (seed.color_type == PNG_COLOR_TYPE_PALETTE) {
    for (int i = 0; i <= max_sample; ++i) {
      picture.palette.push_back(
          {static_cast<png_byte>(i * 37), static_cast<png_byte>(255 - i * 11), static_cast<png_byte>(i * i)});
    }
    if (seed.transparency) {
      picture.palette_alpha = {0, 64, 128, 192};
    }
  } else if (seed.transparency) {
    const auto key = static_cast<png_uint_16>(picture.samples[0]);
    picture.transparent = png_color_16{0, key, key, key, key};
    if (seed.color_type == PNG_COLOR_TYPE_RGB) {
      picture.transparent->green = picture.samples[1];
      picture.transparent->blue = picture.samples[2];
    }
  }
  return picture;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  const std::filesystem::path directory = argv[1];
  std::filesystem::create_directories(directory);
  for (const Seed& seed : SEEDS) {
    const std::vector<uint8_t> file = png_write_picture(seed_picture(seed));
    std::ofstream(directory / (std::string(seed.name) + ".png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  }
  return 0;
}
