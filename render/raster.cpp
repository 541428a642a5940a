#include "render/raster.h"

#include "render/combine.h"
#include "render/render.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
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

float fixed_as_float(double value) { return static_cast<float>(sr_to_fixed(value)); }

// The edge from (x, t) moved `step` rows down its slopes, in 16.16.
template <std::size_t CoordCount>
SpanEdge edge_from(float x, const Coords& t, const EdgeSlopes& s, double step) {
  SpanEdge e;
  e.u = fixed_as_float(t[0] + s.dt[0] * step);
  e.du_dy = fixed_as_float(s.dt[0]);
  e.v = fixed_as_float(t[1] + s.dt[1] * step);
  e.dv_dy = fixed_as_float(s.dt[1]);
  if constexpr (CoordCount == DUAL) {
    e.u1 = fixed_as_float(t[2] + s.dt[2] * step);
    e.du1_dy = fixed_as_float(s.dt[2]);
    e.v1 = fixed_as_float(t[3] + s.dt[3] * step);
    e.dv1_dy = fixed_as_float(s.dt[3]);
  }
  e.x = fixed_as_float(x + s.dx * step);
  e.dx_dy = fixed_as_float(s.dx);
  return e;
}

struct TriangleHalf {
  SpanEdge left;
  SpanEdge right;
  int32_t first_row = 0;
  int32_t row_count = 0;
};

struct TriangleSetup {
  TriangleHalf upper;
  TriangleHalf lower;
  std::array<int32_t, 4> dt_dx;  // du/dx, dv/dx, du1/dx, dv1/dx in 16.16
};

template <std::size_t CoordCount>
std::optional<TriangleSetup> set_up_triangle(const RenderTriangle& triangle) {
  SetupCorner a = setup_corner(triangle.corners[0]);
  SetupCorner b = setup_corner(triangle.corners[1]);
  SetupCorner c = setup_corner(triangle.corners[2]);
  const auto order = [](SetupCorner& upper, SetupCorner& lower) {
    if (upper.first_row > lower.first_row) {
      std::swap(upper, lower);
    }
  };
  order(a, b);
  order(a, c);
  order(b, c);

  const double twice_area = (static_cast<double>(c.x) - a.x) * (static_cast<double>(b.y) - a.y) -
                            (static_cast<double>(c.y) - a.y) * (static_cast<double>(b.x) - a.x);
  if (std::abs(twice_area) < 0.5 || c.first_row == a.first_row) {
    return std::nullopt;
  }

  const EdgeSlopes long_slopes = edge_slopes<CoordCount>(a, c);
  // The long edge at the height of the middle corner.
  const double middle_step = static_cast<double>(b.y) - a.y;
  const float xm = static_cast<float>(a.x + long_slopes.dx * middle_step);
  Coords tm{};
  for (std::size_t i = 0; i < CoordCount; ++i) {
    tm[i] = static_cast<float>(a.t[i] + long_slopes.dt[i] * middle_step);
  }
  const double middle_width = static_cast<double>(b.x) - xm;
  if (std::abs(middle_width) < 0.1) {
    return std::nullopt;
  }

  TriangleSetup setup{};
  for (std::size_t i = 0; i < CoordCount; ++i) {
    setup.dt_dx[i] = sr_to_fixed((static_cast<double>(b.t[i]) - tm[i]) / middle_width);
  }
  const bool long_edge_left = !(xm > b.x);
  const auto place = [long_edge_left](TriangleHalf& half, const SpanEdge& long_edge, const SpanEdge& short_edge) {
    half.left = long_edge_left ? long_edge : short_edge;
    half.right = long_edge_left ? short_edge : long_edge;
  };

  setup.upper.first_row = a.first_row;
  setup.upper.row_count = b.first_row - a.first_row;
  if (setup.upper.row_count > 0) {
    const double p = a.first_row - static_cast<double>(a.y);
    place(setup.upper, edge_from<CoordCount>(a.x, a.t, long_slopes, p),
          edge_from<CoordCount>(a.x, a.t, edge_slopes<CoordCount>(a, b), p));
  }
  setup.lower.first_row = b.first_row;
  setup.lower.row_count = c.first_row - b.first_row;
  if (setup.lower.row_count > 0) {
    // The long edge restarts from its exact value at the middle corner.
    const double q = b.first_row - static_cast<double>(b.y);
    place(setup.lower, edge_from<CoordCount>(xm, tm, long_slopes, q),
          edge_from<CoordCount>(b.x, b.t, edge_slopes<CoordCount>(b, c), q));
  }
  return setup;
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

uint32_t fixed_of(float value) {
  // The floats hold integers; the top of the range rounds up to 2^31.
  if (value >= 2147483648.0f) {
    return static_cast<uint32_t>(std::numeric_limits<int32_t>::max());
  }
  return static_cast<uint32_t>(static_cast<int32_t>(value));
}

// An edge as integers for stepping; the sum of the value and its float-held
// step is exact, so integer additions give it.
struct FixedEdge {
  uint32_t x, dx, u, du, v, dv, u1, du1, v1, dv1;

  explicit FixedEdge(const SpanEdge& e)
      : x(fixed_of(e.x)),
        dx(fixed_of(e.dx_dy)),
        u(fixed_of(e.u)),
        du(fixed_of(e.du_dy)),
        v(fixed_of(e.v)),
        dv(fixed_of(e.dv_dy)),
        u1(fixed_of(e.u1)),
        du1(fixed_of(e.du1_dy)),
        v1(fixed_of(e.v1)),
        dv1(fixed_of(e.dv1_dy)) {}

  int32_t first_column() const { return sr_fixed_ceil(static_cast<int32_t>(x)); }
  void advance() {
    x += dx;
    u += du;
    v += dv;
    u1 += du1;
    v1 += dv1;
  }
};

// Calls draw(row pixels from the start column, pixel count, left edge) for
// every row with at least one pixel.
template <class DrawRow>
void walk_rows(const SpanEdge& left_edge, const SpanEdge& right_edge, int32_t first_row, int32_t row_count,
               DrawRow&& draw) {
  FixedEdge left(left_edge);
  FixedEdge right(right_edge);
  for (int32_t r = 0; r < row_count; ++r) {
    const int32_t start = left.first_column();
    const int32_t count = right.first_column() - start;
    if (count >= 1) {
      uint32_t* row = sr_target.pixels + static_cast<std::ptrdiff_t>(first_row + r) * sr_target.width;
      draw(row + start, count, left);
    }
    left.advance();
    right.advance();
  }
}

template <int32_t Mode, class Texels>
void single_span(const SpanJob& job, const Texels& texels) {
  const LaneSteps steps = lane_steps(job.du_dx, job.dv_dx);
  walk_rows(job.left, job.right, job.first_row, job.row_count,
            [&](uint32_t* dst, int32_t count, const FixedEdge& left) {
              TexelWalk<Texels> walk(texels, left.u, left.v, steps);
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
            [&](uint32_t* dst, int32_t count, const FixedEdge& left) {
              DualTexelWalk<TextureMode, WrappedTexels> walk{TexelWalk<WrappedTexels>(texels0, left.u, left.v, steps0),
                                                             TexelWalk<WrappedTexels>(texels1, left.u1, left.v1, steps1)};
              draw_row<Mode>(dst, count, walk);
            });
}

// Span routines indexed by combine mode; index SR_COMBINE_OFF is the copy.
using SingleSpan = void (*)(const SpanJob&);
using DualSpan = void (*)(const DualSpanJob&);
constexpr int32_t MODE_COUNT = 8;

template <std::size_t... Mode>
constexpr std::array<SingleSpan, MODE_COUNT> single_spans(std::index_sequence<Mode...>) {
  return {&single_span<static_cast<int32_t>(Mode)>...};
}

// Entry [texture mode x 8 + framebuffer mode].
template <std::size_t... Index>
constexpr std::array<DualSpan, MODE_COUNT * MODE_COUNT> dual_spans(std::index_sequence<Index...>) {
  return {&dual_span<static_cast<int32_t>(Index / MODE_COUNT), static_cast<int32_t>(Index % MODE_COUNT)>...};
}

constexpr auto SINGLE_SPANS = single_spans(std::make_index_sequence<MODE_COUNT>());
constexpr auto DUAL_SPANS = dual_spans(std::make_index_sequence<MODE_COUNT * MODE_COUNT>());

// Unknown texture modes leave texture 0's texel as it is, like SR_COMBINE_OFF.
std::size_t texture_mode_index(int32_t mode) {
  return static_cast<std::size_t>(sr_combine_is_active(mode) ? mode : SR_COMBINE_OFF);
}

}  // namespace

bool sr_lies_inside_target(const RenderTriangle& triangle) {
  const float right = static_cast<float>(sr_target.width - 1);
  const float bottom = static_cast<float>(sr_target.height - 1);
  for (const RenderVertex& v : triangle.corners) {
    if (!(v.sx > 0 && v.sx < right && v.sy > 0 && v.sy < bottom)) {
      return false;  // also for NaN
    }
  }
  return sr_target.pixels != nullptr;
}

void sr_span_copy(SpanJob job) { SINGLE_SPANS[SR_COMBINE_OFF](job); }

void sr_span_blend(SpanJob job) {
  // A mode that changes nothing leaves the canvas as it is.
  if (sr_combine_is_active(sr_framebuffer_combine_mode)) {
    SINGLE_SPANS[static_cast<std::size_t>(sr_framebuffer_combine_mode)](job);
  }
}

void sr_span_dual_copy(DualSpanJob job) {
  DUAL_SPANS[texture_mode_index(sr_texture_combine_mode) * MODE_COUNT + SR_COMBINE_OFF](job);
}

void sr_span_dual_blend(DualSpanJob job) {
  if (sr_combine_is_active(sr_framebuffer_combine_mode)) {
    DUAL_SPANS[texture_mode_index(sr_texture_combine_mode) * MODE_COUNT +
               static_cast<std::size_t>(sr_framebuffer_combine_mode)](job);
  }
}

void sr_raster_triangle(Canvas texture, const RenderTriangle* triangle) {
  if (!has_texels(texture) || !sr_lies_inside_target(*triangle)) {
    return;
  }
  const std::optional<TriangleSetup> setup = set_up_triangle<SINGLE>(*triangle);
  if (!setup) {
    return;
  }
  for (const TriangleHalf* half : {&setup->upper, &setup->lower}) {
    if (half->row_count <= 0) {
      continue;
    }
    const SpanJob job{half->left,       half->right,      half->first_row, half->row_count,
                      setup->dt_dx[0], setup->dt_dx[1], texture};
    if (sr_framebuffer_combine_mode == SR_COMBINE_OFF) {
      sr_span_copy(job);
    } else {
      sr_span_blend(job);
    }
  }
}

void sr_raster_triangle_dual(Canvas texture0, Canvas texture1, const RenderTriangle* triangle) {
  if (!has_texels(texture0) || !has_texels(texture1) || !sr_lies_inside_target(*triangle)) {
    return;
  }
  const std::optional<TriangleSetup> setup = set_up_triangle<DUAL>(*triangle);
  if (!setup) {
    return;
  }
  for (const TriangleHalf* half : {&setup->upper, &setup->lower}) {
    if (half->row_count <= 0) {
      continue;
    }
    const DualSpanJob job{half->left,       half->right,      half->first_row, half->row_count,
                          setup->dt_dx[0], setup->dt_dx[1], setup->dt_dx[2], setup->dt_dx[3],
                          texture0,        texture1};
    if (sr_framebuffer_combine_mode == SR_COMBINE_OFF) {
      sr_span_dual_copy(job);
    } else {
      sr_span_dual_blend(job);
    }
  }
}
