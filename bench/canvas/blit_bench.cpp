// The scene's two blits each frame, against pixman on the same buffers:
// the scroller (a 256 x 384 picture with alpha blended onto the 512 x 384
// screen at (5, 0)) and the picture (an opaque 240 x 240 copy).

#include "canvas/blit.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int32_t SCROLLER_WIDTH = 256;
constexpr int32_t SCROLLER_HEIGHT = 384;
constexpr int32_t SCROLLER_X = 5;
constexpr int32_t PICTURE_SIDE = 240;
constexpr int32_t PICTURE_X = 264;
constexpr int32_t PICTURE_Y = 72;

enum Coverage { SHAPES, NOISE };

// Premultiplied colours (each byte at most the alpha, transparent pixels all
// zero), valid for pixman's OVER and blended the same way by ours.
uint32_t premultiplied(uint32_t alpha, uint32_t r, uint32_t g, uint32_t b) {
  return (alpha << 24) | (r * alpha / 255 << 16) | (g * alpha / 255 << 8) | (b * alpha / 255);
}

// SHAPES: smooth blobs, about half fully transparent, a fifth fully opaque,
// anti-aliased ramps between, like lettering on a transparent strip.
// NOISE: an independent random alpha in every pixel, so every pixel takes
// the full blend.
OwnedCanvas scroller_picture(Coverage coverage) {
  OwnedCanvas picture(canvas_create(SCROLLER_WIDTH, SCROLLER_HEIGHT));
  picture->has_alpha = 1;
  std::mt19937 random(7);
  for (int32_t y = 0; y < SCROLLER_HEIGHT; ++y) {
    for (int32_t x = 0; x < SCROLLER_WIDTH; ++x) {
      uint32_t alpha = random() & 0xFF;
      if (coverage == SHAPES) {
        const double field = 3.0 * std::sin(x * 0.11) * std::sin(y * 0.07);
        alpha = static_cast<uint32_t>(std::clamp(field, 0.0, 1.0) * 255.0);
      }
      picture->pixels[y * SCROLLER_WIDTH + x] = premultiplied(alpha, 200 + x % 56, 255, 180 + y % 76);
    }
  }
  return picture;
}

OwnedCanvas opaque_picture() {
  OwnedCanvas picture(canvas_create(PICTURE_SIDE, PICTURE_SIDE));
  for (int32_t i = 0; i < PICTURE_SIDE * PICTURE_SIDE; ++i) {
    picture->pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
  }
  return picture;
}

OwnedCanvas screen() {
  OwnedCanvas canvas(canvas_create(WIDTH, HEIGHT));
  canvas_fill(canvas.get(), 0xFF808080u);
  return canvas;
}

struct PixmanRelease {
  void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
using PixmanImage = std::unique_ptr<pixman_image_t, PixmanRelease>;

PixmanImage wrap(const Canvas& canvas, pixman_format_code_t format) {
  return PixmanImage(pixman_image_create_bits(format, canvas.width, canvas.height, canvas.pixels,
                                              canvas.width * static_cast<int>(sizeof(uint32_t))));
}

void count_pixels(benchmark::State& state, int64_t per_iteration) {
  state.SetItemsProcessed(state.iterations() * per_iteration);
}

void BM_ScrollerAlpha_canvas_blit(benchmark::State& state, Coverage coverage) {
  OwnedCanvas dst = screen();
  OwnedCanvas src = scroller_picture(coverage);
  for (auto _ : state) {
    canvas_blit(dst.get(), src.get(), SCROLLER_X, 0, 0, 0, 0, 0, 0xFFFFFFFFu, false);
    benchmark::ClobberMemory();
  }
  count_pixels(state, SCROLLER_WIDTH * SCROLLER_HEIGHT);
}

void BM_ScrollerAlpha_pixman_over(benchmark::State& state, Coverage coverage) {
  OwnedCanvas dst = screen();
  OwnedCanvas src = scroller_picture(coverage);
  const PixmanImage dst_image = wrap(dst.get(), PIXMAN_x8r8g8b8);
  const PixmanImage src_image = wrap(src.get(), PIXMAN_a8r8g8b8);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, src_image.get(), nullptr, dst_image.get(), 0, 0, 0, 0, SCROLLER_X, 0,
                             SCROLLER_WIDTH, SCROLLER_HEIGHT);
    benchmark::ClobberMemory();
  }
  count_pixels(state, SCROLLER_WIDTH * SCROLLER_HEIGHT);
}

void BM_PictureOpaque_canvas_blit(benchmark::State& state) {
  OwnedCanvas dst = screen();
  OwnedCanvas src = opaque_picture();
  for (auto _ : state) {
    canvas_blit(dst.get(), src.get(), PICTURE_X, PICTURE_Y, 0, 0, 0, 0, 0xFFFFFFFFu, false);
    benchmark::ClobberMemory();
  }
  count_pixels(state, PICTURE_SIDE * PICTURE_SIDE);
}

void BM_PictureOpaque_pixman_src(benchmark::State& state) {
  OwnedCanvas dst = screen();
  OwnedCanvas src = opaque_picture();
  const PixmanImage dst_image = wrap(dst.get(), PIXMAN_x8r8g8b8);
  const PixmanImage src_image = wrap(src.get(), PIXMAN_x8r8g8b8);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, src_image.get(), nullptr, dst_image.get(), 0, 0, 0, 0, PICTURE_X, PICTURE_Y,
                             PICTURE_SIDE, PICTURE_SIDE);
    benchmark::ClobberMemory();
  }
  count_pixels(state, PICTURE_SIDE * PICTURE_SIDE);
}

void BM_PictureOpaque_memcpy_rows(benchmark::State& state) {
  OwnedCanvas dst = screen();
  OwnedCanvas src = opaque_picture();
  // Sizes from the records, as the blit has them: a constant size would let
  // the compiler inline its own copy instead of calling the C library's.
  const auto row_bytes = static_cast<std::size_t>(src->width) * sizeof(uint32_t);
  for (auto _ : state) {
    for (int32_t row = 0; row < src->height; ++row) {
      std::memcpy(dst->pixels + (PICTURE_Y + row) * dst->width + PICTURE_X, src->pixels + row * src->width, row_bytes);
    }
    benchmark::ClobberMemory();
  }
  count_pixels(state, PICTURE_SIDE * PICTURE_SIDE);
}

}  // namespace

// On a shared machine the fastest repetition is the steadiest figure: run
// with --benchmark_repetitions=N to get it next to the mean and median.
double fastest(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

BENCHMARK_CAPTURE(BM_ScrollerAlpha_canvas_blit, shapes, SHAPES)->ComputeStatistics("min", fastest);
BENCHMARK_CAPTURE(BM_ScrollerAlpha_pixman_over, shapes, SHAPES)->ComputeStatistics("min", fastest);
BENCHMARK_CAPTURE(BM_ScrollerAlpha_canvas_blit, noise, NOISE)->ComputeStatistics("min", fastest);
BENCHMARK_CAPTURE(BM_ScrollerAlpha_pixman_over, noise, NOISE)->ComputeStatistics("min", fastest);
BENCHMARK(BM_PictureOpaque_canvas_blit)->ComputeStatistics("min", fastest);
BENCHMARK(BM_PictureOpaque_pixman_src)->ComputeStatistics("min", fastest);
BENCHMARK(BM_PictureOpaque_memcpy_rows)->ComputeStatistics("min", fastest);

BENCHMARK_MAIN();
