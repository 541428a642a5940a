// Decoding one 512 x 384 truecolour-with-alpha PNG: image_load_png against
// libpng's simplified API (to BGRA) and libspng (to RGBA8), on the same bytes.
// Every decoder makes a fresh output block per picture, as image_load_png does.
#include "assets/image.h"

#include <benchmark/benchmark.h>
#include <png.h>
#include <spng.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// The demo's picture size; BM_image_load_png checks the decoded width against it.
constexpr int PICTURE_WIDTH = 512;
constexpr int PICTURE_HEIGHT = 384;

// Clamps before the cast, since an out-of-range double cannot be converted to uint8_t; fractions
// truncate, so 254.9 gives 254.
uint8_t to_byte(double value) { return static_cast<uint8_t>(std::clamp(value, 0.0, 255.0)); }

// A winter card: a diagonal sky gradient with aurora bands, pine trees, a
// snow bank, a translucent panel, hard-edged and soft-edged discs; smooth
// areas and edges like the demo's pictures, neither noise nor flat colour.
std::vector<uint8_t> card_pixels() {
  std::vector<uint8_t> rgba(static_cast<std::size_t>(PICTURE_WIDTH) * PICTURE_HEIGHT * 4);
  for (int y = 0; y < PICTURE_HEIGHT; ++y) {
    for (int x = 0; x < PICTURE_WIDTH; ++x) {
      const double fy = y / double(PICTURE_HEIGHT), fx = x / double(PICTURE_WIDTH);
      // Product of two sines floored at 0, so bands appear only where both sines share a sign.
      const double aurora = std::max(0.0, std::sin(x / 37.0 + 3 * fy) * std::sin(y / 23.0 - fx * 4));
      double r = 20 + 60 * fy + 30 * fx;
      double g = 40 + 90 * fy - 20 * fx + 120 * aurora;
      double b = 120 + 110 * fy - 40 * fx + 40 * aurora;
      // Sky alpha ramps from 160 on the top row to just under 255 on the bottom one.
      double a = 160 + 95 * fy;
      const int tree_x = x % 96;
      // Trees repeat every 96 pixels, centred where x mod 96 is 48, widening by about 0.3 pixels
      // per row below y 170 with a slight wobble.
      if (y > 170 && std::abs(tree_x - 48) < (y - 170) * 0.3 * (1 + 0.15 * std::sin(y / 6.0))) {  // pines
        r = 10 + tree_x / 4.0;
        g = 70 + (y - 170) / 3.0 - tree_x / 3.0;
        b = 40;
        a = 255;
      }
      // Each layer overwrites the ones before it: sky, trees, snow, panel, then discs.
      if (y > 300 + 20 * std::sin(x / 40.0)) {  // snow bank
        r = g = 230 - 30 * fx - 20 * std::cos(x / 11.0 + y / 17.0);
        b = 245;
        a = 255;
      }
      if (x > 60 && x < 260 && y > 50 && y < 170) {  // translucent panel
        r = 250;
        g = 250 - (x - 60) / 2.0;
        b = 200 - (y - 50) / 3.0;
        a = 90 + 100 * fx;
      }
      // Even discs are hard-edged; odd ones fade over their outer 4 pixels. Disc 3 sits at (291,
      // 213) with radius 18.
      for (int disc = 0; disc < 24; ++disc) {
        const double cx = (disc * 97) % PICTURE_WIDTH, cy = (disc * 61 + 30) % PICTURE_HEIGHT;
        const double radius = 6 + disc % 5 * 4;
        const double d = std::hypot(x - cx, y - cy);
        if (d < radius) {
          const double soft = disc % 2 == 0 ? 1.0 : std::clamp((radius - d) / 4.0, 0.0, 1.0);
          r = r + (255 - r) * soft;
          g = g + (255 - g) * soft;
          b = b + (255 - b) * soft;
          // Inside a disc alpha can only rise.
          a = std::max(a, 255 * soft);
        }
      }
      uint8_t* pixel = &rgba[(static_cast<std::size_t>(y) * PICTURE_WIDTH + x) * 4];
      pixel[0] = to_byte(r);
      pixel[1] = to_byte(g);
      pixel[2] = to_byte(b);
      pixel[3] = to_byte(a);
    }
  }
  return rgba;
}

const std::vector<uint8_t>& card_png() {
  // Built once, on first call, which each benchmark makes before its timed loop.
  static const std::vector<uint8_t> file = [] {
    const std::vector<uint8_t> rgba = card_pixels();
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = PICTURE_WIDTH;
    image.height = PICTURE_HEIGHT;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // This first call has no buffer and only asks for the size needed.
    png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
    std::vector<uint8_t> bytes(size);
    if (png_image_write_to_memory(&image, bytes.data(), &size, 0, rgba.data(), 0, nullptr) == 0) {
      throw std::runtime_error(image.message);
    }
    // The second call sets size to the bytes written, so the vector is trimmed to the exact file.
    bytes.resize(size);
    return bytes;
  }();
  return file;
}

struct MallocFree {
  void operator()(uint8_t* block) const { std::free(block); }
};

void BM_image_load_png(benchmark::State& state) {
  const std::vector<uint8_t>& file = card_png();
  for (auto _ : state) {
    // The decoder takes the blob's data over: hand it a fresh copy, untimed.
    state.PauseTiming();
    AssetBlob blob;
    blob.data = static_cast<uint8_t*>(std::malloc(file.size()));
    std::memcpy(blob.data, file.data(), file.size());
    blob.size = static_cast<int32_t>(file.size());
    state.ResumeTiming();

    // image_load_png takes over blob.data and frees it, which is why each iteration needs its own
    // copy.
    OwnedCanvas canvas(image_load_png(blob));
    // Any width other than 512 marks the run failed; the iteration still completes.
    if (canvas->width != PICTURE_WIDTH) {
      state.SkipWithError("decode failed");
    }
    benchmark::DoNotOptimize(canvas->pixels);
  }
  // Reports the compressed size alongside the timings.
  state.counters["png_bytes"] = static_cast<double>(file.size());
}

void BM_libpng_simplified_bgra(benchmark::State& state) {
  const std::vector<uint8_t>& file = card_png();
  for (auto _ : state) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // The header is parsed inside the timed loop, as image_load_png also reads it per picture.
    if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0) {
      state.SkipWithError(image.message);
      break;
    }
    // Set between reading the header and finishing, so libpng converts to B, G, R, A, the byte
    // order image_load_png writes.
    image.format = PNG_FORMAT_BGRA;
    // With a row stride of 0, PNG_IMAGE_SIZE is width times height times 4, 786432 bytes here.
    const std::unique_ptr<uint8_t, MallocFree> pixels(static_cast<uint8_t*>(std::malloc(PNG_IMAGE_SIZE(image))));
    if (png_image_finish_read(&image, nullptr, pixels.get(), 0, nullptr) == 0) {
      state.SkipWithError(image.message);
      break;
    }
    benchmark::DoNotOptimize(pixels.get());
  }
}

void BM_spng_rgba8(benchmark::State& state) {
  const std::vector<uint8_t>& file = card_png();
  for (auto _ : state) {
    // A fresh context per picture keeps setup cost inside each iteration, as for the other
    // decoders.
    spng_ctx* context = spng_ctx_new(0);
    spng_set_png_buffer(context, file.data(), file.size());
    std::size_t size = 0;
    // For RGBA8 this asks for 512 times 384 times 4 bytes.
    spng_decoded_image_size(context, SPNG_FMT_RGBA8, &size);
    const std::unique_ptr<uint8_t, MallocFree> pixels(static_cast<uint8_t*>(std::malloc(size)));
    const int error = spng_decode_image(context, pixels.get(), size, SPNG_FMT_RGBA8, 0);
    // Freed before the error check so a failed decode leaves no context behind.
    spng_ctx_free(context);
    if (error != 0) {
      state.SkipWithError(spng_strerror(error));
      break;
    }
    benchmark::DoNotOptimize(pixels.get());
  }
}

BENCHMARK(BM_image_load_png)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_libpng_simplified_bgra)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_spng_rgba8)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
