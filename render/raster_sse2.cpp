#include "render/raster_spans.h"

#if TUK_X86_SIMD

#include "render/combine_sse2.h"
#include "render/render.h"

#include <array>
#include <bit>
#include <utility>

// The spans four pixels at a time in SSE2 registers, with the pixels of the
// scalar routines (render/raster_scalar.cpp).

namespace {

// Texel addressing (sr_texels_masked): each addressing fetches the texels of four pixels at once from their 16.16
// coordinates, lane by lane.

[[gnu::always_inline]] inline __m128i gather(const uint32_t* pixels, uint32_t i0, uint32_t i1, uint32_t i2,
                                             uint32_t i3) {
  const auto load = [pixels](uint32_t i) { return _mm_cvtsi32_si128(static_cast<int>(pixels[i])); };
  return _mm_unpacklo_epi64(_mm_unpacklo_epi32(load(i0), load(i1)), _mm_unpacklo_epi32(load(i2), load(i3)));
}

// Power-of-two sizes: the modulo is a mask (256 x 256 gives (r x 256 + c) & 0xFFFF).
struct MaskedTexels {
  const uint32_t* pixels;
  __m128i row_shift;
  __m128i mask;
  [[gnu::always_inline]] __m128i fetch4(__m128i u, __m128i v) const {
    const __m128i index =
        _mm_and_si128(_mm_add_epi32(_mm_sll_epi32(_mm_srai_epi32(v, 16), row_shift), _mm_srai_epi32(u, 16)), mask);
    const auto low = static_cast<uint64_t>(_mm_cvtsi128_si64(index));
    const auto high = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(index, index)));
    return gather(pixels, static_cast<uint32_t>(low), static_cast<uint32_t>(low >> 32), static_cast<uint32_t>(high),
                  static_cast<uint32_t>(high >> 32));
  }
};

struct WrappedTexels {
  const uint32_t* pixels;
  int64_t width;
  int64_t count;
  int64_t wrapped_index(int32_t u, int32_t v) const {
    const int64_t index = (static_cast<int64_t>(v >> 16) * width + (u >> 16)) % count;
    return index < 0 ? index + count : index;
  }
  [[gnu::always_inline]] __m128i fetch4(__m128i u, __m128i v) const {
    alignas(16) std::array<int32_t, 4> us;
    alignas(16) std::array<int32_t, 4> vs;
    _mm_store_si128(reinterpret_cast<__m128i*>(us.data()), u);
    _mm_store_si128(reinterpret_cast<__m128i*>(vs.data()), v);
    const auto index = [&](std::size_t i) { return static_cast<uint32_t>(wrapped_index(us[i], vs[i])); };
    return gather(pixels, index(0), index(1), index(2), index(3));
  }
};

MaskedTexels masked_texels(const Canvas& texture) {
  const int shift = std::countr_zero(static_cast<uint32_t>(texture.width));  // the width is a power of two
  return {texture.pixels, _mm_cvtsi32_si128(shift),
          _mm_set1_epi32(static_cast<int>(static_cast<int64_t>(texture.width) * texture.height - 1))};
}

WrappedTexels wrapped_texels(const Canvas& texture) {
  return {texture.pixels, texture.width, static_cast<int64_t>(texture.width) * texture.height};
}

// The 16.16 offsets of a row's first four pixels from its first, and the step
// from one group of four to the next; everything wraps like 32-bit integers.
struct LaneSteps {
  __m128i u, v, u4, v4;
};

LaneSteps lane_steps(int32_t du, int32_t dv) {
  const auto lanes = [](int32_t step) {
    const auto s = static_cast<uint32_t>(step);
    return _mm_setr_epi32(0, static_cast<int>(s), static_cast<int>(2 * s), static_cast<int>(3 * s));
  };
  const auto four = [](int32_t step) { return _mm_set1_epi32(static_cast<int>(4 * static_cast<uint32_t>(step))); };
  return {lanes(du), lanes(dv), four(du), four(dv)};
}

// Walks one row's texels of one texture four pixels at a time.
template <class Texels>
struct TexelWalk {
  TexelWalk(const Texels& t, uint32_t u0, uint32_t v0, const LaneSteps& steps)
      : texels(t),
        u(_mm_add_epi32(_mm_set1_epi32(static_cast<int>(u0)), steps.u)),
        v(_mm_add_epi32(_mm_set1_epi32(static_cast<int>(v0)), steps.v)),
        du4(steps.u4),
        dv4(steps.v4) {}

  [[gnu::always_inline]] __m128i next4() {
    const __m128i texels4 = texels.fetch4(u, v);
    u = _mm_add_epi32(u, du4);
    v = _mm_add_epi32(v, dv4);
    return texels4;
  }

  Texels texels;
  __m128i u, v, du4, dv4;
};

// Two textures merged under the texture combine mode.
template <int32_t TextureMode, class Texels>
struct DualTexelWalk {
  TexelWalk<Texels> unit0;
  TexelWalk<Texels> unit1;

  [[gnu::always_inline]] __m128i next4() {
    const __m128i t0 = unit0.next4();
    const __m128i t1 = unit1.next4();
    return sr_combine4<TextureMode>(t0, t1);
  }
};

// Span loops, one instantiation per framebuffer mode; SR_COMBINE_OFF copies.

// The first one to three pixels of a row into a register, and back.
[[gnu::always_inline]] inline __m128i load_partial(const uint32_t* pixels, int32_t count) {
  if (count == 1) {
    return _mm_cvtsi32_si128(static_cast<int>(pixels[0]));
  }
  const __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixels));
  return count == 2 ? two : _mm_unpacklo_epi64(two, _mm_cvtsi32_si128(static_cast<int>(pixels[2])));
}

[[gnu::always_inline]] inline void store_partial(uint32_t* pixels, int32_t count, __m128i values) {
  if (count == 1) {
    pixels[0] = static_cast<uint32_t>(_mm_cvtsi128_si32(values));
    return;
  }
  _mm_storel_epi64(reinterpret_cast<__m128i*>(pixels), values);
  if (count == 3) {
    pixels[2] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(values, 8)));
  }
}

template <int32_t Mode>
[[gnu::always_inline]] inline __m128i onto_canvas(__m128i canvas, __m128i texels) {
  if constexpr (Mode == SR_COMBINE_OFF) {
    return texels;
  } else {
    return sr_combine4<Mode>(canvas, texels);
  }
}

// Four pixels at a time; the last one to three take a whole group's texels
// (inside the texture whatever the coordinates) and keep what they need.
template <int32_t Mode, class Walk>
[[gnu::always_inline]] inline void draw_row(uint32_t* dst, int32_t count, Walk& walk) {
  int32_t k = 0;
  for (; k + 4 <= count; k += 4) {
    const __m128i texels = walk.next4();
    auto* four = reinterpret_cast<__m128i*>(dst + k);
    _mm_storeu_si128(four, onto_canvas<Mode>(Mode == SR_COMBINE_OFF ? texels : _mm_loadu_si128(four), texels));
  }
  if (const int32_t rest = count - k; rest > 0) {
    const __m128i texels = walk.next4();
    store_partial(dst + k, rest,
                  onto_canvas<Mode>(Mode == SR_COMBINE_OFF ? texels : load_partial(dst + k, rest), texels));
  }
}

// Both edges of a half as integers, stepped a row at a time with one vector
// add: the sum of a value and its float-held step is exact, so integer
// additions give it (wrapping like 32-bit integers).
struct EdgeWalk {
  EdgeWalk(const SpanEdge& left, const SpanEdge& right)
      : position(sr_fixed_of4(_mm_setr_ps(left.x, right.x, left.u, left.v))),
        step(sr_fixed_of4(_mm_setr_ps(left.dx_dy, right.dx_dy, left.du_dy, left.dv_dy))),
        unit1(sr_fixed_of4(_mm_setr_ps(left.u1, left.v1, 0, 0))),
        unit1_step(sr_fixed_of4(_mm_setr_ps(left.du1_dy, left.dv1_dy, 0, 0))) {}

  int32_t start_column() const { return sr_fixed_ceil(_mm_cvtsi128_si32(position)); }
  int32_t end_column() const { return sr_fixed_ceil(_mm_cvtsi128_si32(_mm_shuffle_epi32(position, 1))); }
  uint32_t u() const { return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(position, 2))); }
  uint32_t v() const { return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(position, 3))); }
  uint32_t u1() const { return static_cast<uint32_t>(_mm_cvtsi128_si32(unit1)); }
  uint32_t v1() const { return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(unit1, 1))); }
  void advance() {
    position = _mm_add_epi32(position, step);
    unit1 = _mm_add_epi32(unit1, unit1_step);
  }

  __m128i position;  // left x, right x, left u, left v
  __m128i step;
  __m128i unit1;  // left u1, v1
  __m128i unit1_step;
};

// Calls draw(row pixels from the start column, pixel count, edges) for every
// row with at least one pixel.
template <class DrawRow>
[[gnu::always_inline]] inline void walk_rows(const SpanEdge& left, const SpanEdge& right, int32_t first_row,
                                             int32_t row_count, DrawRow&& draw) {
  // Locals: the pixel stores could otherwise alias the target record.
  uint32_t* const pixels = sr_target.pixels;
  const int64_t width = sr_target.width;
  EdgeWalk edges(left, right);
  int64_t row_start = first_row * width;
  for (int32_t r = 0; r < row_count; ++r, row_start += width) {
    const int32_t start = edges.start_column();
    const int32_t count = edges.end_column() - start;
    if (count >= 1) {
      draw(pixels + row_start + start, count, edges);
    }
    edges.advance();
  }
}

template <int32_t Mode, class Texels>
void single_span(const SpanJob& job, const Texels& texels) {
  const LaneSteps steps = lane_steps(job.du_dx, job.dv_dx);
  walk_rows(job.left, job.right, job.first_row, job.row_count,
            [&](uint32_t* dst, int32_t count, const EdgeWalk& edges) {
              TexelWalk<Texels> walk(texels, edges.u(), edges.v(), steps);
              draw_row<Mode>(dst, count, walk);
            });
}

template <int32_t Mode>
void single_span(const SpanJob& job) {
  if (sr_texels_masked(job.texture)) {
    single_span<Mode>(job, masked_texels(job.texture));
  } else {
    single_span<Mode>(job, wrapped_texels(job.texture));
  }
}

template <int32_t TextureMode, int32_t Mode>
void dual_span(const DualSpanJob& job) {
  const WrappedTexels texels0 = wrapped_texels(job.texture0);
  const WrappedTexels texels1 = wrapped_texels(job.texture1);
  const LaneSteps steps0 = lane_steps(job.du_dx, job.dv_dx);
  const LaneSteps steps1 = lane_steps(job.du1_dx, job.dv1_dx);
  walk_rows(job.left, job.right, job.first_row, job.row_count,
            [&](uint32_t* dst, int32_t count, const EdgeWalk& edges) {
              DualTexelWalk<TextureMode, WrappedTexels> walk{
                  TexelWalk<WrappedTexels>(texels0, edges.u(), edges.v(), steps0),
                  TexelWalk<WrappedTexels>(texels1, edges.u1(), edges.v1(), steps1)};
              draw_row<Mode>(dst, count, walk);
            });
}

template <std::size_t... Mode>
constexpr SingleSpans single_spans(std::index_sequence<Mode...>) {
  return {&single_span<static_cast<int32_t>(Mode)>...};
}

template <std::size_t... Index>
constexpr DualSpans dual_spans(std::index_sequence<Index...>) {
  return {&dual_span<static_cast<int32_t>(Index / SR_MODE_COUNT), static_cast<int32_t>(Index % SR_MODE_COUNT)>...};
}

}  // namespace

constexpr SingleSpans SR_SINGLE_SPANS_SSE2 = single_spans(std::make_index_sequence<SR_MODE_COUNT>());
constexpr DualSpans SR_DUAL_SPANS_SSE2 = dual_spans(std::make_index_sequence<SR_MODE_COUNT * SR_MODE_COUNT>());

#endif
