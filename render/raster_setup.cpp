#include "render/raster_setup.h"

#include "platform/simd.h"
#include "render/rounding.h"

#include <cmath>
#include <utility>

#if TUK_X86_SIMD
#include <emmintrin.h>
#endif

namespace {

// Texture coordinates carried along the edges: u, v of unit 0, then of unit 1.
// The single-texture rasteriser carries only the first two.
using Coords = std::array<float, 4>;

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
  EdgeSlopes s{sr_round_to_float((static_cast<double>(to.x) - from.x) / height), {}};
  for (std::size_t i = 0; i < CoordCount; ++i) {
    s.dt[i] = sr_round_to_float((static_cast<double>(to.t[i]) - from.t[i]) / height);
  }
  return s;
}

// A SpanEdge value and its step per row: point + slope x step and the slope,
// each through sr_to_fixed and held in float.
struct FixedPair {
  float value, step;
};

#if TUK_X86_SIMD

// Both side by side in one register.
FixedPair fixed_pair(float point, float slope, double row_step) {
  const __m128d values = _mm_setr_pd(point + slope * row_step, slope);
  const __m128d in_range =
      _mm_and_pd(_mm_cmpgt_pd(values, _mm_set1_pd(-32768.0)), _mm_cmplt_pd(values, _mm_set1_pd(32768.0)));
  // The in-range lanes truncate exactly as sr_to_fixed does; the others (NaN too) are out of range.
  const __m128i truncated = _mm_cvttpd_epi32(_mm_mul_pd(values, _mm_set1_pd(65536.0)));
  const __m128i keep = _mm_shuffle_epi32(_mm_castpd_si128(in_range), _MM_SHUFFLE(3, 3, 2, 0));
  const __m128i fixed =
      _mm_or_si128(_mm_and_si128(keep, truncated), _mm_andnot_si128(keep, _mm_set1_epi32(SR_FIXED_OUT_OF_RANGE)));
  const __m128 held = _mm_cvtepi32_ps(fixed);
  return {_mm_cvtss_f32(held), _mm_cvtss_f32(_mm_shuffle_ps(held, held, 1))};
}

#else

FixedPair fixed_pair(float point, float slope, double row_step) {
  return {static_cast<float>(sr_to_fixed(point + slope * row_step)), static_cast<float>(sr_to_fixed(slope))};
}

#endif

// The edge from (x, t) moved `step` rows down its slopes, in 16.16.
template <std::size_t CoordCount>
SpanEdge edge_from(float x, const Coords& t, const EdgeSlopes& s, double step) {
  SpanEdge e{};
  const auto put = [step](float& value, float& value_step, float point, float slope) {
    const FixedPair pair = fixed_pair(point, slope, step);
    value = pair.value;
    value_step = pair.step;
  };
  put(e.u, e.du_dy, t[0], s.dt[0]);
  put(e.v, e.dv_dy, t[1], s.dt[1]);
  if constexpr (CoordCount == SR_DUAL_TEXTURE_COORDS) {
    put(e.u1, e.du1_dy, t[2], s.dt[2]);
    put(e.v1, e.dv1_dy, t[3], s.dt[3]);
  }
  put(e.x, e.dx_dy, x, s.dx);
  return e;
}

}  // namespace

template <std::size_t CoordCount>
TriangleSetup sr_set_up_triangle(const RenderTriangle& triangle) {
  TriangleSetup setup;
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
    return setup;
  }

  const EdgeSlopes long_slopes = edge_slopes<CoordCount>(*a, *c);
  // The long edge at the height of the middle corner.
  const double middle_step = static_cast<double>(b->y) - a->y;
  const float xm = sr_round_to_float(a->x + long_slopes.dx * middle_step);
  Coords tm{};
  for (std::size_t i = 0; i < CoordCount; ++i) {
    tm[i] = sr_round_to_float(a->t[i] + long_slopes.dt[i] * middle_step);
  }
  const double middle_width = static_cast<double>(b->x) - xm;
  if (std::abs(middle_width) < 0.1) {
    return setup;
  }

  for (std::size_t i = 0; i < CoordCount; ++i) {
    setup.dt_dx[i] = sr_to_fixed((static_cast<double>(b->t[i]) - tm[i]) / middle_width);
  }
  const bool long_edge_left = !(xm > b->x);
  const auto draw = [&](int32_t first_row, int32_t row_count, const SpanEdge& long_edge, const SpanEdge& short_edge) {
    TriangleHalf& half = setup.halves[static_cast<std::size_t>(setup.half_count++)];
    half.left = long_edge_left ? long_edge : short_edge;
    half.right = long_edge_left ? short_edge : long_edge;
    half.first_row = first_row;
    half.row_count = row_count;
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
  return setup;
}

template TriangleSetup sr_set_up_triangle<SR_SINGLE_TEXTURE_COORDS>(const RenderTriangle& triangle);
template TriangleSetup sr_set_up_triangle<SR_DUAL_TEXTURE_COORDS>(const RenderTriangle& triangle);
