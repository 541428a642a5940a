#include "platform/film_picture.h"
#include "tests/support/simd_levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

struct Rgb {
  int r, g, b;
};

Rgb channels(uint32_t pixel) {
  return {static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
          static_cast<int>(pixel & 0xFF)};
}

// The JFIF equations in double precision, before rounding.
std::array<double, 3> jfif(double y, double cb, double cr) {
  return {y + 1.402 * (cr - 128), y - 0.344136 * (cb - 128) - 0.714136 * (cr - 128), y + 1.772 * (cb - 128)};
}

// A picture held in its own planes.
struct TestPicture {
  std::vector<uint8_t> y, cb, cr;
  FilmPlanes planes;

  TestPicture(int width, int height, int shift_x, int shift_y) {
    const int chroma_width = (width + (1 << shift_x) - 1) >> shift_x;
    const int chroma_height = (height + (1 << shift_y) - 1) >> shift_y;
    y.assign(static_cast<std::size_t>(width * height), 0);
    cb.assign(static_cast<std::size_t>(chroma_width * chroma_height), 128);
    cr = cb;
    planes.y = {y.data(), width, height, width};
    planes.cb = {cb.data(), chroma_width, chroma_height, chroma_width};
    planes.cr = {cr.data(), chroma_width, chroma_height, chroma_width};
    planes.chroma_shift_x = shift_x;
    planes.chroma_shift_y = shift_y;
  }
};

std::vector<uint32_t> convert(const FilmPlanes& planes, int width, int height) {
  std::vector<uint32_t> out(static_cast<std::size_t>(width * height), 0x12345678);
  film_picture_convert(planes, width, height, out);
  return out;
}

// Each test runs at every instruction-set level the conversion has.
class FilmPictureTest : public AtEverySimdLevel<> {};
INSTANTIATE_TEST_SUITE_P(Levels, FilmPictureTest, testing::ValuesIn(EVERY_SIMD_LEVEL), simd_level_test_name);

TEST_P(FilmPictureTest, ColoursFollowTheJfifEquationsRounded) {
  // Every 5th level of Y, Cb and Cr: equal to the rounded equations, or one
  // off where the exact value lies within 1/20 of a level of a half. A row
  // of 52 Cr levels at a time, 4:4:4 at its own size: each pixel its own colour.
  constexpr int LEVELS = 52;
  TestPicture picture(LEVELS, 1, 0, 0);
  for (int cr = 0; cr < LEVELS; ++cr) {
    picture.cr[static_cast<std::size_t>(cr)] = static_cast<uint8_t>(5 * cr);
  }
  for (int y = 0; y < 256; y += 5) {
    for (int cb = 0; cb < 256; cb += 5) {
      std::fill(picture.y.begin(), picture.y.end(), static_cast<uint8_t>(y));
      std::fill(picture.cb.begin(), picture.cb.end(), static_cast<uint8_t>(cb));
      const std::vector<uint32_t> row = convert(picture.planes, LEVELS, 1);
      for (int cr = 0; cr < 256; cr += 5) {
        const Rgb got = channels(row[static_cast<std::size_t>(cr / 5)]);
        const std::array<double, 3> exact = jfif(y, cb, cr);
        const int values[3] = {got.r, got.g, got.b};
        for (int c = 0; c < 3; ++c) {
          const double held = std::clamp(exact[c], 0.0, 255.0);
          const double off = std::fabs(values[c] - held);
          const bool near_half = std::fabs(held - std::floor(held) - 0.5) < 0.05;
          ASSERT_LE(off, near_half ? 1.0 : 0.5) << "Y " << y << " Cb " << cb << " Cr " << cr << " channel " << c;
        }
      }
    }
  }
}

TEST_P(FilmPictureTest, GreyIsExactAndOpaque) {
  // Every level in a row, with neutral chroma and with none (a grey JPEG).
  TestPicture picture(256, 1, 0, 0);
  for (int y = 0; y < 256; ++y) {
    picture.y[static_cast<std::size_t>(y)] = static_cast<uint8_t>(y);
  }
  FilmPlanes grey_planes = picture.planes;
  grey_planes.cb = grey_planes.cr = {};
  for (const FilmPlanes& planes : {picture.planes, grey_planes}) {
    const std::vector<uint32_t> row = convert(planes, 256, 1);
    for (uint32_t y = 0; y < 256; ++y) {
      EXPECT_EQ(row[y], 0xFF000000u | y * 0x010101u) << y;
    }
  }
}

// The conversion written out with its integers: weights in 1/128ths at the
// output pixel's centre, planes scaled across, then down, chroma offsets with
// 8 fraction bits, 14-bit coefficients, rounded and held.
uint32_t formula_pixel(const FilmPlanes& p, int x, int row, int width, int height) {
  struct Weighted {
    int first, second, weight;
  };
  const auto tap = [](int out, int out_size, int full, int shift, int size) {
    const int64_t centre = ((2 * int64_t{out} + 1) * full * 65536) / (int64_t{2} * out_size << shift) - 32768;
    const int64_t held = std::max<int64_t>(centre, 0);
    const int first = static_cast<int>(std::min<int64_t>(held / 65536, size - 1));
    const int weight = first == size - 1 ? 0 : static_cast<int>(held % 65536 / 512);
    return Weighted{first, std::min(first + 1, size - 1), weight};
  };
  const auto sample = [&](const FilmPlane& plane, int shift_x, int shift_y) {
    const Weighted across = tap(x, width, p.y.width, shift_x, plane.width);
    const Weighted down = tap(row, height, p.y.height, shift_y, plane.height);
    const auto scaled = [&](int r) {
      const uint8_t* s = plane.data + r * plane.stride;
      return s[across.first] * (128 - across.weight) + s[across.second] * across.weight;
    };
    return scaled(down.first) * (128 - down.weight) + scaled(down.second) * down.weight;  // 14 fraction bits
  };
  const int32_t y = sample(p.y, 0, 0) * 256;  // 22 fraction bits
  const int32_t u = (sample(p.cb, p.chroma_shift_x, p.chroma_shift_y) - 128 * 16384 + 32) >> 6;
  const int32_t v = (sample(p.cr, p.chroma_shift_x, p.chroma_shift_y) - 128 * 16384 + 32) >> 6;
  const auto level = [](int32_t sum) { return static_cast<uint32_t>(std::clamp((sum + (1 << 21)) >> 22, 0, 255)); };
  return 0xFF000000u | level(y + 22970 * v) << 16 | level(y - 5638 * u - 11700 * v) << 8 | level(y + 29032 * u);
}

TEST_P(FilmPictureTest, EveryPixelIsTheFormulasOnNoise) {
  // Noise in every plane, scaled up and down, rows of every length a vector
  // form cuts into groups and a rest.
  std::mt19937 random(31);
  struct Case {
    int width, height, shift_x, shift_y, out_width, out_height;
  };
  for (const Case& c : {Case{384, 288, 1, 1, 512, 384}, Case{13, 7, 1, 1, 37, 11}, Case{16, 9, 1, 0, 9, 5},
                        Case{17, 12, 0, 1, 23, 29}, Case{8, 8, 0, 0, 64, 3}, Case{5, 3, 1, 1, 8, 1}}) {
    TestPicture picture(c.width, c.height, c.shift_x, c.shift_y);
    for (std::vector<uint8_t>* plane : {&picture.y, &picture.cb, &picture.cr}) {
      for (uint8_t& sample : *plane) {
        sample = static_cast<uint8_t>(random());
      }
    }
    const std::vector<uint32_t> out = convert(picture.planes, c.out_width, c.out_height);
    for (int row = 0; row < c.out_height; ++row) {
      for (int x = 0; x < c.out_width; ++x) {
        ASSERT_EQ(out[static_cast<std::size_t>(row * c.out_width + x)],
                  formula_pixel(picture.planes, x, row, c.out_width, c.out_height))
            << c.width << "x" << c.height << " to " << c.out_width << "x" << c.out_height << " at " << x << "," << row;
      }
    }
  }
}

// Samples an axis at output pixel centres: the value bilinear scaling gives
// at `index`, from samples covering 2^shift luma samples each.
double bilinear(const std::vector<double>& samples, int index, int out_size, int luma_size, int shift) {
  const double centre = (index + 0.5) * luma_size / out_size / (1 << shift) - 0.5;
  const double held = std::clamp(centre, 0.0, static_cast<double>(samples.size() - 1));
  const auto first = static_cast<std::size_t>(held);
  const std::size_t second = std::min(first + 1, samples.size() - 1);
  const double weight = held - static_cast<double>(first);
  return samples[first] * (1 - weight) + samples[second] * weight;
}

TEST_P(FilmPictureTest, ScalingSamplesEveryPlaneBilinearlyAtPixelCentres) {
  // Luma and chroma ramps across and down, scaled to sizes up and down.
  struct Case {
    int width, height, shift_x, shift_y, out_width, out_height;
  };
  for (const Case& c : {Case{8, 6, 1, 1, 8, 6}, Case{8, 6, 1, 1, 20, 15}, Case{9, 7, 1, 1, 5, 3},
                        Case{12, 8, 1, 0, 25, 17}, Case{6, 6, 0, 0, 13, 13}, Case{7, 5, 1, 1, 1, 1}}) {
    TestPicture picture(c.width, c.height, c.shift_x, c.shift_y);
    const FilmPlane& chroma = picture.planes.cb;
    for (int row = 0; row < c.height; ++row) {
      for (int x = 0; x < c.width; ++x) {
        picture.y[static_cast<std::size_t>(row * c.width + x)] = static_cast<uint8_t>(10 + 15 * x + 3 * row);
      }
    }
    for (int row = 0; row < chroma.height; ++row) {
      for (int x = 0; x < chroma.width; ++x) {
        picture.cb[static_cast<std::size_t>(row * chroma.width + x)] = static_cast<uint8_t>(90 + 15 * x);
        picture.cr[static_cast<std::size_t>(row * chroma.width + x)] = static_cast<uint8_t>(160 - 12 * row);
      }
    }
    // Each ramp varies along one axis only, so each axis is sampled alone.
    std::vector<double> luma_across, luma_down, cb_across, cr_down;
    for (int i = 0; i < c.width; ++i) luma_across.push_back(10 + 15 * i);
    for (int i = 0; i < c.height; ++i) luma_down.push_back(3 * i);
    for (int i = 0; i < chroma.width; ++i) cb_across.push_back(90 + 15 * i);
    for (int i = 0; i < chroma.height; ++i) cr_down.push_back(160 - 12 * i);
    const std::vector<uint32_t> out = convert(picture.planes, c.out_width, c.out_height);
    for (int row = 0; row < c.out_height; ++row) {
      for (int x = 0; x < c.out_width; ++x) {
        const double y =
            bilinear(luma_across, x, c.out_width, c.width, 0) + bilinear(luma_down, row, c.out_height, c.height, 0);
        const double cb = bilinear(cb_across, x, c.out_width, c.width, c.shift_x);
        const double cr = bilinear(cr_down, row, c.out_height, c.height, c.shift_y);
        const std::array<double, 3> exact = jfif(y, cb, cr);
        const Rgb got = channels(out[static_cast<std::size_t>(row * c.out_width + x)]);
        const int values[3] = {got.r, got.g, got.b};
        for (int k = 0; k < 3; ++k) {
          // Weights in 1/256ths of a sample: within a level of the exact value.
          EXPECT_LE(std::fabs(values[k] - std::clamp(exact[k], 0.0, 255.0)), 1.0)
              << c.width << "x" << c.height << " to " << c.out_width << "x" << c.out_height << " at " << x << "," << row
              << " channel " << k;
        }
      }
    }
  }
}

TEST_P(FilmPictureTest, HalfSizeChromaIsSmoothedAcrossAnEdgeNotRepeated) {
  // Two chroma columns, blue then red, under four luma columns: at the
  // film's own size the middle columns take 3/4 and 1/4 of each, the outer
  // ones the edge values held.
  TestPicture picture(4, 2, 1, 1);
  std::fill(picture.y.begin(), picture.y.end(), 128);
  picture.cb = {200, 56};
  picture.cr = {56, 200};
  const std::vector<uint32_t> out = convert(picture.planes, 4, 2);
  const double cb[4] = {200, 164, 92, 56};
  const double cr[4] = {56, 92, 164, 200};
  for (int x = 0; x < 4; ++x) {
    const std::array<double, 3> exact = jfif(128, cb[x], cr[x]);
    for (int row = 0; row < 2; ++row) {
      const Rgb got = channels(out[static_cast<std::size_t>(row * 4 + x)]);
      EXPECT_NEAR(got.r, std::clamp(exact[0], 0.0, 255.0), 0.5) << x;
      EXPECT_NEAR(got.g, std::clamp(exact[1], 0.0, 255.0), 0.5) << x;
      EXPECT_NEAR(got.b, std::clamp(exact[2], 0.0, 255.0), 0.5) << x;
    }
  }
}

TEST_P(FilmPictureTest, OddSizesAndTinyPlanesStayInside) {
  // Odd planes as I420 stores them (the last chroma sample covers one luma
  // column or row), down to a single sample; the output filled whole.
  for (const auto& [width, height] : {std::pair{1, 1}, std::pair{3, 1}, std::pair{1, 3}, std::pair{5, 3}}) {
    for (const auto& [out_width, out_height] : {std::pair{1, 1}, std::pair{7, 2}, std::pair{2, 9}}) {
      TestPicture picture(width, height, 1, 1);
      std::fill(picture.y.begin(), picture.y.end(), 77);
      const std::vector<uint32_t> out = convert(picture.planes, out_width, out_height);
      for (uint32_t pixel : out) {
        ASSERT_EQ(pixel, 0xFF4D4D4Du) << width << "x" << height << " to " << out_width << "x" << out_height;
      }
    }
  }
}

TEST_P(FilmPictureTest, TooSmallAnOutputIsLeftAlone) {
  TestPicture picture(4, 4, 1, 1);
  std::vector<uint32_t> out(15, 7);
  film_picture_convert(picture.planes, 4, 4, out);
  EXPECT_EQ(out, std::vector<uint32_t>(15, 7));
}

}  // namespace
