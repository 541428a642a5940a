#include "render/raster.h"

#include "platform/simd.h"
#include "render/combine_avx2.h"
#include "render/render.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <utility>

namespace {

// ---------------------------------------------------------------------------
// Set-up: sorting, rejections, slopes and the pre-stepped edges of both halves.

// Texture coordinates carried along the edges: u, v of unit 0, then of unit 1.
// The single-texture rasteriser carries only the first two.
using Coords = std::array<float, 4>;
constexpr std::size_t SINGLE = 2;
constexpr std::size_t DUAL = 4;

struct SetupCorner {
  float x, y;
  Coords t;
  int32_t first_row;
};

SetupCorner setup_corner(const RenderVertex& v) {
  // The fraction below 1/65536 is dropped before the ceiling.
  return {v.sx, v.sy, {v.tex0_u, v.tex0_v, v.tex1_u, v.tex1_v}, sr_fixed_ceil(sr_to_fixed(v.sy))};
}

// Changes per row along an edge, each rounded to float.
struct EdgeSlopes {
  float dx;
  Coords dt;
};

template <std::size_t CoordCount>
EdgeSlopes edge_slopes(const SetupCorner& from, const SetupCorner& to) {
  const double height = static_cast<double>(to.y) - from.y;
  EdgeSlopes s{static_cast<float>((static_cast<double>(to.x) - from.x) / height), {}};
  for (std::size_t i = 0; i < CoordCount; ++i) {
    s.dt[i] = static_cast<float>((static_cast<double>(to.t[i]) - from.t[i]) / height);
  }
  return s;
}

// A SpanEdge value and its step per row: point + slope x step and the slope,
// each through sr_to_fixed and held in float, side by side in one register.
struct FixedPair {
  float value, step;
};

FixedPair fixed_pair(float point, float slope, double row_step) {
  const __m128d values = _mm_setr_pd(point + slope * row_step, slope);
  const __m128d in_range =
      _mm_and_pd(_mm_cmpgt_pd(values, _mm_set1_pd(-32768.0)), _mm_cmplt_pd(values, _mm_set1_pd(32768.0)));
  // The in-range lanes truncate exactly as sr_to_fixed does; the others (NaN too) are out of range.
  const __m128i truncated = _mm_cvttpd_epi32(_mm_mul_pd(values, _mm_set1_pd(65536.0)));
  const __m128i keep = _mm_shuffle_epi32(_mm_castpd_si128(in_range), _MM_SHUFFLE(3, 3, 2, 0));
  const __m128i fixed = _mm_or_si128(_mm_and_si128(keep, truncated),
                                     _mm_andnot_si128(keep, _mm_set1_epi32(SR_FIXED_OUT_OF_RANGE)));
  const __m128 held = _mm_cvtepi32_ps(fixed);
  return {_mm_cvtss_f32(held), _mm_cvtss_f32(_mm_shuffle_ps(held, held, 1))};
}

// The edge from (x, t) moved `step` rows down its slopes, in 16.16.
template <std::size_t CoordCount>
SpanEdge edge_from(float x, const Coords& t, const EdgeSlopes& s, double step) {
  SpanEdge e;
  const auto put = [step](float& value, float& value_step, float point, float slope) {
    const FixedPair pair = fixed_pair(point, slope, step);
    value = pair.value;
    value_step = pair.step;
  };
  put(e.u, e.du_dy, t[0], s.dt[0]);
  put(e.v, e.dv_dy, t[1], s.dt[1]);
  if constexpr (CoordCount == DUAL) {
    put(e.u1, e.du1_dy, t[2], s.dt[2]);
    put(e.v1, e.dv1_dy, t[3], s.dt[3]);
  }
  put(e.x, e.dx_dy, x, s.dx);
  return e;
}

// The 16.16 changes per pixel: du/dx, dv/dx, du1/dx, dv1/dx.
using PixelSteps = std::array<int32_t, 4>;

// Sets up the triangle and, once every rejection has passed, calls
// draw_half(left edge, right edge, first row, row count, pixel steps) for
// each half that has rows, the upper one first.
template <std::size_t CoordCount, class DrawHalf>
void set_up_triangle(const RenderTriangle& triangle, DrawHalf&& draw_half) {
  const std::array<SetupCorner, 3> corners = {setup_corner(triangle.corners[0]), setup_corner(triangle.corners[1]),
                                              setup_corner(triangle.corners[2])};
  const SetupCorner* a = &corners[0];
  const SetupCorner* b = &corners[1];
  const SetupCorner* c = &corners[2];
  const auto order = [](const SetupCorner*& upper, const SetupCorner*& lower) {
    if (upper->first_row > lower->first_row) {
      std::swap(upper, lower);
    }
  };
  order(a, b);
  order(a, c);
  order(b, c);

  const double twice_area = (static_cast<double>(c->x) - a->x) * (static_cast<double>(b->y) - a->y) -
                            (static_cast<double>(c->y) - a->y) * (static_cast<double>(b->x) - a->x);
  if (std::abs(twice_area) < 0.5 || c->first_row == a->first_row) {
    return;
  }

  const EdgeSlopes long_slopes = edge_slopes<CoordCount>(*a, *c);
  // The long edge at the height of the middle corner.
  const double middle_step = static_cast<double>(b->y) - a->y;
  const float xm = static_cast<float>(a->x + long_slopes.dx * middle_step);
  Coords tm{};
  for (std::size_t i = 0; i < CoordCount; ++i) {
    tm[i] = static_cast<float>(a->t[i] + long_slopes.dt[i] * middle_step);
  }
  const double middle_width = static_cast<double>(b->x) - xm;
  if (std::abs(middle_width) < 0.1) {
    return;
  }

  PixelSteps dt_dx{};
  for (std::size_t i = 0; i < CoordCount; ++i) {
    dt_dx[i] = sr_to_fixed((static_cast<double>(b->t[i]) - tm[i]) / middle_width);
  }
  const bool long_edge_left = !(xm > b->x);
  const auto draw = [&](int32_t first_row, int32_t row_count, const SpanEdge& long_edge, const SpanEdge& short_edge) {
    if (long_edge_left) {
      draw_half(long_edge, short_edge, first_row, row_count, dt_dx);
    } else {
      draw_half(short_edge, long_edge, first_row, row_count, dt_dx);
    }
  };

  if (const int32_t rows = b->first_row - a->first_row; rows > 0) {
    const double p = a->first_row - static_cast<double>(a->y);
    draw(a->first_row, rows, edge_from<CoordCount>(a->x, a->t, long_slopes, p),
         edge_from<CoordCount>(a->x, a->t, edge_slopes<CoordCount>(*a, *b), p));
  }
  if (const int32_t rows = c->first_row - b->first_row; rows > 0) {
    // The long edge restarts from its exact value at the middle corner.
    const double q = b->first_row - static_cast<double>(b->y);
    draw(b->first_row, rows, edge_from<CoordCount>(xm, tm, long_slopes, q),
         edge_from<CoordCount>(b->x, b->t, edge_slopes<CoordCount>(*b, *c), q));
  }
}

bool has_texels(const Canvas& texture) {
  return texture.pixels != nullptr && texture.width > 0 && texture.height > 0;
}

// ---------------------------------------------------------------------------
// Texel addressing: texel (column c, row r) is pixel (r x width + c) modulo
// the pixel count, so a column past the last runs on into the next row.

// Each addressing fetches the texels of four pixels at once from their 16.16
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
    const __m128i index = _mm_and_si128(
        _mm_add_epi32(_mm_sll_epi32(_mm_srai_epi32(v, 16), row_shift), _mm_srai_epi32(u, 16)), mask);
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

bool is_power_of_two(int64_t n) { return n > 0 && (n & (n - 1)) == 0; }

bool masks_texels(const Canvas& texture) {
  return is_power_of_two(static_cast<int64_t>(texture.width) * texture.height);
}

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

// ---------------------------------------------------------------------------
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

// The 16.16 integers that float-held values stand for; the top of the range
// (2^31 once rounded to float) reads as the largest integer.
__m128i fixed_of(__m128 values) {
  const __m128i top = _mm_castps_si128(_mm_cmpge_ps(values, _mm_set1_ps(2147483648.0f)));
  return _mm_xor_si128(_mm_cvttps_epi32(values), top);
}

// Both edges of a half as integers, stepped a row at a time with one vector
// add: the sum of a value and its float-held step is exact, so integer
// additions give it (wrapping like 32-bit integers).
struct EdgeWalk {
  EdgeWalk(const SpanEdge& left, const SpanEdge& right)
      : position(fixed_of(_mm_setr_ps(left.x, right.x, left.u, left.v))),
        step(fixed_of(_mm_setr_ps(left.dx_dy, right.dx_dy, left.du_dy, left.dv_dy))),
        unit1(fixed_of(_mm_setr_ps(left.u1, left.v1, 0, 0))),
        unit1_step(fixed_of(_mm_setr_ps(left.du1_dy, left.dv1_dy, 0, 0))) {}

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
  if (masks_texels(job.texture)) {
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

// ---------------------------------------------------------------------------
// AVX2: eight pixels a step (four of each of two rows, or eight of one), the
// texels gathered by the processor. Taken at run time where the processor has
// AVX2, for power-of-two textures.

template <int32_t Mode>
[[gnu::always_inline, gnu::target("avx2")]] inline __m256i onto_canvas8(__m256i canvas, __m256i texels) {
  if constexpr (Mode == SR_COMBINE_OFF) {
    return texels;
  } else {
    return sr_combine8<Mode>(canvas, texels);
  }
}

// A power-of-two texture as the AVX2 span reads it: eight texels at a time
// by index, the index masked into the texture.
struct GatheredTexels {
  const int* pixels;
  __m256i row_shift;  // log2 of the width, in every lane
  __m256i index_mask;
};

[[gnu::always_inline, gnu::target("avx2")]] inline __m256i gather8(const GatheredTexels& t, __m256i u, __m256i v) {
  const __m256i index = _mm256_and_si256(
      _mm256_add_epi32(_mm256_sllv_epi32(_mm256_srai_epi32(v, 16), t.row_shift), _mm256_srai_epi32(u, 16)),
      t.index_mask);
  return _mm256_i32gather_epi32(t.pixels, index, 4);
}

// Each lane of a group is in its row while the row's remaining pixel count
// exceeds the lane's place in the group; the counts step down a group at a time.

// One row, eight pixels a group. Where the canvas goes on for seven pixels
// past the row (every row of a rasterised triangle, which keeps off the
// canvas's last row), a group reads and writes back the pixels after the row
// unchanged; otherwise only the row's own pixels are touched.
template <int32_t Mode>
[[gnu::always_inline, gnu::target("avx2")]] inline void draw_row8(uint32_t* row, int32_t count, bool canvas_goes_on,
                                                                  __m256i u, __m256i v, __m256i u_step,
                                                                  __m256i v_step, const GatheredTexels& texels) {
  const __m256i place = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i remaining = _mm256_set1_epi32(count);
  for (int32_t k = 0; k < count; k += 8) {
    const __m256i texels8 = gather8(texels, u, v);
    const __m256i in_row = _mm256_cmpgt_epi32(remaining, place);
    auto* eight = reinterpret_cast<__m256i*>(row + k);
    if (canvas_goes_on) {
      const __m256i canvas = _mm256_loadu_si256(eight);
      _mm256_storeu_si256(eight, _mm256_blendv_epi8(canvas, onto_canvas8<Mode>(canvas, texels8), in_row));
    } else {
      const __m256i canvas = _mm256_maskload_epi32(reinterpret_cast<const int*>(row + k), in_row);
      _mm256_maskstore_epi32(reinterpret_cast<int*>(row + k), in_row, onto_canvas8<Mode>(canvas, texels8));
    }
    u = _mm256_add_epi32(u, u_step);
    v = _mm256_add_epi32(v, v_step);
    remaining = _mm256_sub_epi32(remaining, _mm256_set1_epi32(8));
  }
}

// Two rows side by side, four pixels of each per group: the first row in the
// lower half of the registers, the second in the upper, which the combine
// keeps apart. Each group reads and writes back the pixels after its rows
// unchanged. The first row's part is written first, so that where it reaches
// past its canvas row into the second row's part, the second row's result
// wins; the caller keeps the first row's own pixels out of the second's reach.
template <int32_t Mode>
[[gnu::always_inline, gnu::target("avx2")]] inline void draw_pair(uint32_t* first, int32_t first_count,
                                                                  uint32_t* second, int32_t second_count,
                                                                  __m256i u, __m256i v, __m256i u_step,
                                                                  __m256i v_step, const GatheredTexels& texels) {
  const __m256i place = _mm256_setr_epi32(0, 1, 2, 3, 0, 1, 2, 3);
  __m256i remaining = _mm256_set_m128i(_mm_set1_epi32(second_count), _mm_set1_epi32(first_count));
  const int32_t count = std::max(first_count, second_count);
  for (int32_t k = 0; k < count; k += 4) {
    const __m256i texels8 = gather8(texels, u, v);
    const __m256i in_rows = _mm256_cmpgt_epi32(remaining, place);
    auto* first_four = reinterpret_cast<__m128i*>(first + k);
    auto* second_four = reinterpret_cast<__m128i*>(second + k);
    const __m256i canvas = _mm256_set_m128i(_mm_loadu_si128(second_four), _mm_loadu_si128(first_four));
    const __m256i result = _mm256_blendv_epi8(canvas, onto_canvas8<Mode>(canvas, texels8), in_rows);
    _mm_storeu_si128(first_four, _mm256_castsi256_si128(result));
    _mm_storeu_si128(second_four, _mm256_extracti128_si256(result, 1));
    u = _mm256_add_epi32(u, u_step);
    v = _mm256_add_epi32(v, v_step);
    remaining = _mm256_sub_epi32(remaining, _mm256_set1_epi32(4));
  }
}

template <int32_t Mode>
[[gnu::target("avx2")]] void single_span_avx2(const SpanJob& job) {
  if (!masks_texels(job.texture)) {
    single_span<Mode>(job, wrapped_texels(job.texture));
    return;
  }
  const GatheredTexels texels{
      reinterpret_cast<const int*>(job.texture.pixels),
      _mm256_set1_epi32(std::countr_zero(static_cast<uint32_t>(job.texture.width))),
      _mm256_set1_epi32(static_cast<int>(static_cast<int64_t>(job.texture.width) * job.texture.height - 1))};
  // The 16.16 offsets of a row's first four pixels, and the steps to the next four and eight.
  const __m128i lane_index = _mm_setr_epi32(0, 1, 2, 3);
  const __m128i u_lanes = _mm_mullo_epi32(_mm_set1_epi32(job.du_dx), lane_index);
  const __m128i v_lanes = _mm_mullo_epi32(_mm_set1_epi32(job.dv_dx), lane_index);
  const __m256i u_step4 = _mm256_slli_epi32(_mm256_set1_epi32(job.du_dx), 2);
  const __m256i v_step4 = _mm256_slli_epi32(_mm256_set1_epi32(job.dv_dx), 2);
  const __m256i u_step8 = _mm256_slli_epi32(_mm256_set1_epi32(job.du_dx), 3);
  const __m256i v_step8 = _mm256_slli_epi32(_mm256_set1_epi32(job.dv_dx), 3);

  // The edges as integers; the sum of a value and its float-held step is
  // exact, so integer additions (wrapping like 32-bit integers) step them.
  // The texture coordinates of a row's first four pixels step as a whole.
  const __m128i start = fixed_of(_mm_setr_ps(job.left.x, job.right.x, job.left.u, job.left.v));
  const __m128i step = fixed_of(_mm_setr_ps(job.left.dx_dy, job.right.dx_dy, job.left.du_dy, job.left.dv_dy));
  uint32_t left_x = static_cast<uint32_t>(_mm_cvtsi128_si32(start));
  uint32_t right_x = static_cast<uint32_t>(_mm_extract_epi32(start, 1));
  const uint32_t left_step = static_cast<uint32_t>(_mm_cvtsi128_si32(step));
  const uint32_t right_step = static_cast<uint32_t>(_mm_extract_epi32(step, 1));
  __m128i row_u = _mm_add_epi32(_mm_shuffle_epi32(start, 0xAA), u_lanes);
  __m128i row_v = _mm_add_epi32(_mm_shuffle_epi32(start, 0xFF), v_lanes);
  const __m128i row_u_step = _mm_shuffle_epi32(step, 0xAA);
  const __m128i row_v_step = _mm_shuffle_epi32(step, 0xFF);
  const __m128i u_four = _mm256_castsi256_si128(u_step4);
  const __m128i v_four = _mm256_castsi256_si128(v_step4);

  uint32_t* const pixels = sr_target.pixels;
  const int64_t width = sr_target.width;
  const int64_t pixel_count = width * sr_target.height;
  int64_t row_start = job.first_row * width;
  int32_t r = 0;
  while (r < job.row_count) {
    const int32_t first_column = sr_fixed_ceil(static_cast<int32_t>(left_x));
    const int32_t count = sr_fixed_ceil(static_cast<int32_t>(right_x)) - first_column;
    const int64_t first = row_start + first_column;
    if (r + 1 < job.row_count) {
      const int32_t next_first_column = sr_fixed_ceil(static_cast<int32_t>(left_x + left_step));
      const int32_t next_count = sr_fixed_ceil(static_cast<int32_t>(right_x + right_step)) - next_first_column;
      const int64_t next_first = row_start + width + next_first_column;
      const int32_t most = std::max(count, next_count);
      // As in every rasterised triangle: both rows start inside their canvas
      // rows, the first ends inside its own, and whole groups fit after both.
      if (first_column >= 0 && next_first_column >= 0 && first_column + count <= width && first >= 0 &&
          next_first + most + 3 <= pixel_count) {
        const __m128i next_u = _mm_add_epi32(row_u, row_u_step);
        const __m128i next_v = _mm_add_epi32(row_v, row_v_step);
        draw_pair<Mode>(pixels + first, count, pixels + next_first, next_count, _mm256_set_m128i(next_u, row_u),
                        _mm256_set_m128i(next_v, row_v), u_step4, v_step4, texels);
        left_x += 2 * left_step;
        right_x += 2 * right_step;
        row_u = _mm_add_epi32(next_u, row_u_step);
        row_v = _mm_add_epi32(next_v, row_v_step);
        row_start += 2 * width;
        r += 2;
        continue;
      }
    }
    draw_row8<Mode>(pixels + first, count, first + count + 7 <= pixel_count,
                    _mm256_set_m128i(_mm_add_epi32(row_u, u_four), row_u),
                    _mm256_set_m128i(_mm_add_epi32(row_v, v_four), row_v), u_step8, v_step8, texels);
    left_x += left_step;
    right_x += right_step;
    row_u = _mm_add_epi32(row_u, row_u_step);
    row_v = _mm_add_epi32(row_v, row_v_step);
    row_start += width;
    ++r;
  }
}

// Span routines indexed by combine mode; index SR_COMBINE_OFF is the copy.
using SingleSpan = void (*)(const SpanJob&);
using DualSpan = void (*)(const DualSpanJob&);
constexpr int32_t MODE_COUNT = 8;

template <std::size_t... Mode>
constexpr std::array<SingleSpan, MODE_COUNT> single_spans(std::index_sequence<Mode...>) {
  return {&single_span<static_cast<int32_t>(Mode)>...};
}

template <std::size_t... Mode>
constexpr std::array<SingleSpan, MODE_COUNT> single_spans_avx2(std::index_sequence<Mode...>) {
  return {&single_span_avx2<static_cast<int32_t>(Mode)>...};
}

// Entry [texture mode x 8 + framebuffer mode].
template <std::size_t... Index>
constexpr std::array<DualSpan, MODE_COUNT * MODE_COUNT> dual_spans(std::index_sequence<Index...>) {
  return {&dual_span<static_cast<int32_t>(Index / MODE_COUNT), static_cast<int32_t>(Index % MODE_COUNT)>...};
}

constexpr auto SINGLE_SPANS = single_spans(std::make_index_sequence<MODE_COUNT>());
constexpr auto SINGLE_SPANS_AVX2 = single_spans_avx2(std::make_index_sequence<MODE_COUNT>());
constexpr auto DUAL_SPANS = dual_spans(std::make_index_sequence<MODE_COUNT * MODE_COUNT>());

// Unknown texture modes leave texture 0's texel as it is, like SR_COMBINE_OFF.
std::size_t texture_mode_index(int32_t mode) {
  return static_cast<std::size_t>(sr_combine_is_active(mode) ? mode : SR_COMBINE_OFF);
}

// The routine for a framebuffer mode: the copy for SR_COMBINE_OFF, none for a
// mode that changes nothing.
SingleSpan single_span_for(int32_t mode) {
  if (mode == SR_COMBINE_OFF || sr_combine_is_active(mode)) {
    return (simd_level() == SimdLevel::avx2 ? SINGLE_SPANS_AVX2 : SINGLE_SPANS)[static_cast<std::size_t>(mode)];
  }
  return nullptr;
}

DualSpan dual_span_for(int32_t texture_mode, int32_t mode) {
  if (mode == SR_COMBINE_OFF || sr_combine_is_active(mode)) {
    return DUAL_SPANS[texture_mode_index(texture_mode) * MODE_COUNT + static_cast<std::size_t>(mode)];
  }
  return nullptr;
}

}  // namespace

bool sr_lies_inside_target(const RenderTriangle& triangle) {
  // sx and sy of each corner are neighbours: corners 0 and 1 in one register,
  // corner 2 (twice) in another, each lane compared with its own bound.
  const auto screen_position = [](const RenderVertex& v) {
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&v.sx)));
  };
  const auto& c = triangle.corners;
  const __m128 first_two = _mm_movelh_ps(screen_position(c[0]), screen_position(c[1]));
  const __m128 last = _mm_movelh_ps(screen_position(c[2]), screen_position(c[2]));
  const float right = static_cast<float>(sr_target.width - 1);
  const float bottom = static_cast<float>(sr_target.height - 1);
  const __m128 bounds = _mm_setr_ps(right, bottom, right, bottom);
  const auto inside = [&](__m128 positions) {
    return _mm_and_ps(_mm_cmpgt_ps(positions, _mm_setzero_ps()), _mm_cmplt_ps(positions, bounds));  // false for NaN
  };
  return _mm_movemask_ps(_mm_and_ps(inside(first_two), inside(last))) == 0xF && sr_target.pixels != nullptr;
}

void sr_span_copy(SpanJob job) { single_span_for(SR_COMBINE_OFF)(job); }

void sr_span_blend(SpanJob job) {
  // A mode that changes nothing leaves the canvas as it is.
  if (sr_combine_is_active(sr_framebuffer_combine_mode)) {
    single_span_for(sr_framebuffer_combine_mode)(job);
  }
}

void sr_span_dual_copy(DualSpanJob job) { dual_span_for(sr_texture_combine_mode, SR_COMBINE_OFF)(job); }

void sr_span_dual_blend(DualSpanJob job) {
  if (sr_combine_is_active(sr_framebuffer_combine_mode)) {
    dual_span_for(sr_texture_combine_mode, sr_framebuffer_combine_mode)(job);
  }
}

void sr_queue_triangle(FillQueue& queue, Canvas texture, const RenderTriangle& triangle) {
  if (!has_texels(texture) || !sr_lies_inside_target(triangle)) {
    return;
  }
  const SingleSpan span = single_span_for(sr_framebuffer_combine_mode);
  if (span == nullptr) {
    return;
  }
  set_up_triangle<SINGLE>(triangle, [&](const SpanEdge& left, const SpanEdge& right, int32_t first_row,
                                        int32_t row_count, const PixelSteps& dt_dx) {
    if (queue.count == static_cast<int>(queue.spans.size())) {
      sr_draw_fill_queue(queue);
    }
    queue.spans[static_cast<std::size_t>(queue.count++)] = {
        span, {left, right, first_row, row_count, dt_dx[0], dt_dx[1], texture}};
  });
}

void sr_draw_fill_queue(FillQueue& queue) {
  for (int i = 0; i < queue.count; ++i) {
    const QueuedSpan& waiting = queue.spans[static_cast<std::size_t>(i)];
    waiting.draw(waiting.job);
  }
  queue.count = 0;
}

void sr_raster_triangle(Canvas texture, const RenderTriangle* triangle) {
  FillQueue queue;
  sr_queue_triangle(queue, texture, *triangle);
  sr_draw_fill_queue(queue);
}

void sr_raster_triangle_dual(Canvas texture0, Canvas texture1, const RenderTriangle* triangle) {
  if (!has_texels(texture0) || !has_texels(texture1) || !sr_lies_inside_target(*triangle)) {
    return;
  }
  const DualSpan span = dual_span_for(sr_texture_combine_mode, sr_framebuffer_combine_mode);
  if (span == nullptr) {
    return;
  }
  set_up_triangle<DUAL>(*triangle, [&](const SpanEdge& left, const SpanEdge& right, int32_t first_row,
                                       int32_t row_count, const PixelSteps& dt_dx) {
    span({left, right, first_row, row_count, dt_dx[0], dt_dx[1], dt_dx[2], dt_dx[3], texture0, texture1});
  });
}
