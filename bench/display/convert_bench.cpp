// Each row converter on one 512 x 384 frame, beside the peers doing the same
// job: memcpy of the source bytes, SDL_ConvertPixels and pixman's SRC
// composite into the same format. The converters run row by row, as the
// display calls them. Run with repetitions, for example
//   convert_bench --benchmark_repetitions=20 --benchmark_enable_random_interleaving=true
//                 --benchmark_report_aggregates_only=true
#include "display/convert.h"
#include "platform/simd.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int FRAME_WIDTH = 512;
constexpr int FRAME_HEIGHT = 384;
// 512 * 384 = 196,608 pixels; at 4 source bytes each a frame is 786,432 bytes.
constexpr int FRAME_PIXELS = FRAME_WIDTH * FRAME_HEIGHT;

// One row converter with the destination bytes per pixel it writes and the SDL and pixman formats
// naming the same output layout, so its three contenders produce the same pixels' worth of output.
struct Target {
  const char* name;
  ConvertRowFn convert;
  // Destination bytes per pixel (4, 3 or 2); times FRAME_WIDTH it is the destination pitch, and
  // each pitch fits in the 4-byte-a-pixel destination array.
  int bytes;
  SDL_PixelFormatEnum sdl_format;
  pixman_format_code_t pixman_format;
};

// The SDL and pixman formats whose memory layout is each converter's output.
const Target TARGETS[] = {
    {"copy32", convert_copy32, 4, SDL_PIXELFORMAT_ARGB8888, PIXMAN_a8r8g8b8},
    {"swap32", convert_swap32, 4, SDL_PIXELFORMAT_XBGR8888, PIXMAN_x8b8g8r8},
    {"rgb24", convert_rgb24, 3, SDL_PIXELFORMAT_BGR24, PIXMAN_r8g8b8},
    {"bgr24", convert_bgr24, 3, SDL_PIXELFORMAT_RGB24, PIXMAN_b8g8r8},
    {"rgb565", convert_rgb565, 2, SDL_PIXELFORMAT_RGB565, PIXMAN_r5g6b5},
    {"bgr565", convert_bgr565, 2, SDL_PIXELFORMAT_BGR565, PIXMAN_b5g6r5},
    {"rgb555", convert_rgb555, 2, SDL_PIXELFORMAT_XRGB1555, PIXMAN_x1r5g5b5},
    {"bgr555", convert_bgr555, 2, SDL_PIXELFORMAT_XBGR1555, PIXMAN_x1b5g5r5},
};

// One source frame and one destination block shared by every contender, so
// that all of them see the same memory layout (which moves the figures).
struct Buffers {
  // Each array holds FRAME_PIXELS 32-bit words, enough for the widest target, and starts on a
  // 64-byte boundary.
  alignas(64) std::array<uint32_t, FRAME_PIXELS> source;
  alignas(64) std::array<uint32_t, FRAME_PIXELS> destination;
};

Buffers& buffers() {
  // Built once, on first call. The source comes from mt19937 seeded with 1, so every run converts
  // the same pixels. make_unique value-initialises, so the destination starts zeroed.
  static const std::unique_ptr<Buffers> shared = [] {
    auto b = std::make_unique<Buffers>();
    std::mt19937 random(1);
    for (uint32_t& v : b->source) {
      v = static_cast<uint32_t>(random());
    }
    return b;
  }();
  return *shared;
}

// Throughput counts source bytes, 4 a pixel, whatever the target writes, so bytes/s compare across
// rows. For example, 1000 iterations report 786,432,000 bytes.
void finish(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * FRAME_PIXELS * 4);
}

void bench_tuk(benchmark::State& state, const Target& target, SimdLevel level) {
  // Caps the level the converters pick for this run; the cap is lifted to avx2 after the loop so
  // it does not carry into later benchmarks.
  simd_limit_level(level);
  const uint32_t* source = buffers().source.data();
  auto* destination = reinterpret_cast<uint8_t*>(buffers().destination.data());
  // Rows are packed with no padding: rgb24 gives 512 * 3 = 1536 bytes a row against the source's
  // 512 * 4 = 2048.
  const int pitch = FRAME_WIDTH * target.bytes;
  for (auto _ : state) {
    convert_frame(target.convert, target.bytes, reinterpret_cast<const uint8_t*>(source), FRAME_WIDTH * 4, destination,
                  pitch, FRAME_WIDTH, FRAME_HEIGHT);
    // Both calls keep the compiler from treating the destination writes as dead and dropping them.
    benchmark::DoNotOptimize(destination);
    benchmark::ClobberMemory();
  }
  simd_limit_level(SimdLevel::avx2);
  finish(state);
}

void bench_memcpy(benchmark::State& state) {
  const uint32_t* source = buffers().source.data();
  uint32_t* destination = buffers().destination.data();
  for (auto _ : state) {
    // The whole 4-byte frame whatever the target; it is registered once, as copy32/memcpy.
    std::memcpy(destination, source, FRAME_PIXELS * 4);
    benchmark::DoNotOptimize(destination);
    benchmark::ClobberMemory();
  }
  finish(state);
}

void bench_sdl(benchmark::State& state, const Target& target) {
  const uint32_t* source = buffers().source.data();
  uint32_t* destination = buffers().destination.data();
  for (auto _ : state) {
    // Source format ARGB8888 is the layout copy32 also names. A non-zero return, such as for a
    // conversion SDL lacks, skips the benchmark with SDL's message.
    if (SDL_ConvertPixels(FRAME_WIDTH, FRAME_HEIGHT, SDL_PIXELFORMAT_ARGB8888, source, FRAME_WIDTH * 4,
                          target.sdl_format, destination, FRAME_WIDTH * target.bytes) != 0) {
      state.SkipWithError(SDL_GetError());
      break;
    }
    benchmark::DoNotOptimize(destination);
    benchmark::ClobberMemory();
  }
  finish(state);
}

void bench_pixman(benchmark::State& state, const Target& target) {
  // The images wrap the shared buffers and are built outside the loop, so only the composite is
  // timed.
  pixman_image_t* source =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, FRAME_WIDTH, FRAME_HEIGHT, buffers().source.data(), FRAME_WIDTH * 4);
  uint32_t* destination_bits = buffers().destination.data();
  pixman_image_t* destination = pixman_image_create_bits(target.pixman_format, FRAME_WIDTH, FRAME_HEIGHT,
                                                         destination_bits, FRAME_WIDTH * target.bytes);
  for (auto _ : state) {
    // SRC with no mask writes every source pixel over the destination, converting to the
    // destination's format.
    pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, destination, 0, 0, 0, 0, 0, 0, FRAME_WIDTH, FRAME_HEIGHT);
    benchmark::DoNotOptimize(destination_bits);
    benchmark::ClobberMemory();
  }
  // Only the image structures are released; the pixel memory belongs to Buffers.
  pixman_image_unref(destination);
  pixman_image_unref(source);
  finish(state);
}

}  // namespace

// The machine is shared: the fastest of the repetitions is the figure that
// compares, alongside the median.
double fastest(const std::vector<double>& runs) { return *std::min_element(runs.begin(), runs.end()); }

int main(int argc, char** argv) {
  std::vector<benchmark::internal::Benchmark*> all;
  all.push_back(benchmark::RegisterBenchmark("copy32/memcpy", bench_memcpy));
  for (const Target& target : TARGETS) {
    const std::string name = target.name;
    // Names read like rgb565/tuk; this run uses the best level the machine has.
    all.push_back(benchmark::RegisterBenchmark((name + "/tuk").c_str(), bench_tuk, target, simd_best_level()));
    // A separate SSE2 run only where the best level is above SSE2; otherwise it would repeat the
    // tuk row.
    if (simd_best_level() > SimdLevel::sse2) {
      all.push_back(benchmark::RegisterBenchmark((name + "/tuk_sse2").c_str(), bench_tuk, target, SimdLevel::sse2));
    }
    all.push_back(benchmark::RegisterBenchmark((name + "/SDL_ConvertPixels").c_str(), bench_sdl, target));
    all.push_back(benchmark::RegisterBenchmark((name + "/pixman").c_str(), bench_pixman, target));
  }
  for (benchmark::internal::Benchmark* b : all) {
    // Adds a min aggregate beside the library's mean, median and stddev, shown when repetitions
    // are run.
    b->ComputeStatistics("min", fastest)->Unit(benchmark::kMicrosecond);
  }
  // Parses flags such as --benchmark_repetitions, applying them to the benchmarks registered
  // above.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
