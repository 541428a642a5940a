#pragma once

#include "platform/simd.h"
#include "render/bits.h"
#include "render/vertex.h"

#include <array>
#include <cmath>
#include <cstdint>

#if TUK_X86_SIMD
#include <emmintrin.h>
#endif

// Each operation below that works in SSE2 registers has its scalar form
// beside it, the formula the SSE2 one follows; builds without the x86 vector
// paths take the scalar ones.

// 4 x 4 float matrix, element (row r, column c) at index 4r + c. Points are row
// vectors multiplied from the left, so the translation lives in row 3.
struct Mat4 {
  std::array<float, 16> m{};
  constexpr float& operator[](int i) { return m[static_cast<std::size_t>(i)]; }
  constexpr float operator[](int i) const { return m[static_cast<std::size_t>(i)]; }
};

// 3.14 / 180, not pi / 180: a full turn takes about 360.18 degree units.
inline constexpr double SR_DEGREES_TO_RADIANS = 3.14 / 180.0;

// Projection parameters, set by sr_init.
extern int32_t sr_centre_x;
extern int32_t sr_centre_y;
extern float sr_focal;
extern float sr_scale_x;
extern float sr_scale_y;

void mat4_rotation_x(Mat4& m, float degrees);
void mat4_rotation_y(Mat4& m, float degrees);
void mat4_rotation_z(Mat4& m, float degrees);
// Bit for bit: -0 off the diagonal does not count.
inline bool mat4_is_identity(const Mat4& m) {
  constexpr Mat4 IDENTITY{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
#if TUK_X86_SIMD
  const auto row_bits = [](const Mat4& matrix, std::size_t r) {
    return _mm_castps_si128(_mm_loadu_ps(&matrix.m[4 * r]));
  };
  __m128i equal = _mm_set1_epi32(-1);
  for (std::size_t r = 0; r < 4; ++r) {
    equal = _mm_and_si128(equal, _mm_cmpeq_epi32(row_bits(m, r), row_bits(IDENTITY, r)));
  }
  return _mm_movemask_epi8(equal) == 0xFFFF;
#else
  for (std::size_t i = 0; i < 16; ++i) {
    if (sr_bit_cast<uint32_t>(m.m[i]) != sr_bit_cast<uint32_t>(IDENTITY.m[i])) {
      return false;
    }
  }
  return true;
#endif
}

namespace mat4_detail {

using Row = std::array<float, 4>;

// Matrices are written a row per store, so that a product reading a row at
// once does not wait for single elements to reach memory.
inline void set_rows(Mat4& m, const Row& r0, const Row& r1, const Row& r2, const Row& r3) {
#if TUK_X86_SIMD
  _mm_storeu_ps(&m.m[0], _mm_setr_ps(r0[0], r0[1], r0[2], r0[3]));
  _mm_storeu_ps(&m.m[4], _mm_setr_ps(r1[0], r1[1], r1[2], r1[3]));
  _mm_storeu_ps(&m.m[8], _mm_setr_ps(r2[0], r2[1], r2[2], r2[3]));
  _mm_storeu_ps(&m.m[12], _mm_setr_ps(r3[0], r3[1], r3[2], r3[3]));
#else
  m.m = {r0[0], r0[1], r0[2], r0[3], r1[0], r1[1], r1[2], r1[3],
         r2[0], r2[1], r2[2], r2[3], r3[0], r3[1], r3[2], r3[3]};
#endif
}

// The identity times a finite b: each sum has the term b[i] and three
// products of +0 with the rest of b's column, zeros signed like those
// elements. A zero sum is -0 only when all its terms are, so the product is b
// with every zero made +0 unless its whole column is negative. Returns false,
// writing nothing, when b holds an infinity or a NaN.
inline bool identity_times(Mat4& product, const Mat4& b) {
#if TUK_X86_SIMD
  const __m128i sign = _mm_set1_epi32(static_cast<int>(0x80000000u));
  const __m128i exponent = _mm_set1_epi32(0x7F800000);
  __m128i rows[4];
  __m128i not_finite = _mm_setzero_si128();
  __m128i column_negative = sign;
  for (std::size_t r = 0; r < 4; ++r) {
    rows[r] = _mm_castps_si128(_mm_loadu_ps(&b.m[4 * r]));
    not_finite = _mm_or_si128(not_finite, _mm_cmpeq_epi32(_mm_and_si128(rows[r], exponent), exponent));
    column_negative = _mm_and_si128(column_negative, rows[r]);
  }
  if (_mm_movemask_epi8(not_finite) != 0) {
    return false;
  }
  for (std::size_t r = 0; r < 4; ++r) {
    const __m128i zero = _mm_cmpeq_epi32(_mm_andnot_si128(sign, rows[r]), _mm_setzero_si128());
    const __m128i bits = _mm_or_si128(_mm_and_si128(zero, column_negative), _mm_andnot_si128(zero, rows[r]));
    _mm_storeu_ps(&product.m[4 * r], _mm_castsi128_ps(bits));
  }
  return true;
#else
  constexpr uint32_t SIGN = 0x80000000u;
  constexpr uint32_t EXPONENT = 0x7F800000u;
  std::array<uint32_t, 4> column_negative = {SIGN, SIGN, SIGN, SIGN};
  for (std::size_t i = 0; i < 16; ++i) {
    const auto bits = sr_bit_cast<uint32_t>(b.m[i]);
    if ((bits & EXPONENT) == EXPONENT) {
      return false;
    }
    column_negative[i % 4] &= bits;
  }
  for (std::size_t i = 0; i < 16; ++i) {
    const auto bits = sr_bit_cast<uint32_t>(b.m[i]);
    product.m[i] = sr_bit_cast<float>((bits & ~SIGN) == 0 ? column_negative[i % 4] : bits);
  }
  return true;
#endif
}

// a := a x b, every sum computed.
void multiply_in_full(Mat4& a, const Mat4& b);

}  // namespace mat4_detail

inline void mat4_identity(Mat4& m) { mat4_detail::set_rows(m, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}); }

// Moves by (x, -y, -z): callers place objects with y up and z toward the viewer.
inline void mat4_translation(Mat4& m, float x, float y, float z) {
  mat4_detail::set_rows(m, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, -y, -z, 1});
}

// a := a x b; a and b may be the same matrix. Matrices are built from
// sr_load_identity, so the identity on the left is common.
inline void mat4_multiply(Mat4& a, const Mat4& b) {
  if (!(mat4_is_identity(a) && mat4_detail::identity_times(a, b))) {
    mat4_detail::multiply_in_full(a, b);
  }
}

// The per-corner operations are inline: every corner of every frame takes them.
// Sums run in double and are rounded to float once, when stored; two columns
// share a register, each keeping its own order of additions.

namespace mat4_detail {

struct Transformed {
  float first, second, third;
};

#if TUK_X86_SIMD

// Row r's elements c and c + 1, widened.
inline __m128d row_pair(const Mat4& m, int r, int c) {
  return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&m.m[4 * r + c]))));
}

// Columns c and c + 1 of (x, y, z, 1) x m: x m[c] + y m[4 + c] + z m[8 + c] + m[12 + c].
inline __m128 column_pair(__m128d x, __m128d y, __m128d z, const Mat4& m, int c) {
  const __m128d sum = _mm_add_pd(_mm_mul_pd(x, row_pair(m, 0, c)), _mm_mul_pd(y, row_pair(m, 1, c)));
  return _mm_cvtpd_ps(_mm_add_pd(_mm_add_pd(sum, _mm_mul_pd(z, row_pair(m, 2, c))), row_pair(m, 3, c)));
}

// The three sums of (x, y, z, 1) x m.
inline Transformed transform(float x, float y, float z, const Mat4& m) {
  const __m128d px = _mm_set1_pd(x);
  const __m128d py = _mm_set1_pd(y);
  const __m128d pz = _mm_set1_pd(z);
  const __m128 first_two = column_pair(px, py, pz, m, 0);
  return {_mm_cvtss_f32(first_two), _mm_cvtss_f32(_mm_shuffle_ps(first_two, first_two, 1)),
          _mm_cvtss_f32(column_pair(px, py, pz, m, 2))};
}

#else

inline Transformed transform(float x, float y, float z, const Mat4& m) {
  const auto column = [&](std::size_t c) {
    return static_cast<float>(static_cast<double>(x) * m.m[c] + static_cast<double>(y) * m.m[4 + c] +
                              static_cast<double>(z) * m.m[8 + c] + static_cast<double>(m.m[12 + c]));
  };
  return {column(0), column(1), column(2)};
}

#endif

}  // namespace mat4_detail

// (x, y, z, 1) x m into the vertex's x, y, z.
inline void mat4_transform_point(float x, float y, float z, const Mat4& m, RenderVertex& v) {
  const mat4_detail::Transformed t = mat4_detail::transform(x, y, z, m);
  v.x = t.first;
  v.y = t.second;
  v.z = t.third;
}

// (x, y, z, 1) x m into the vertex's nx, ny, nz; the translation is included.
inline void mat4_transform_normal(float x, float y, float z, const Mat4& m, RenderVertex& v) {
  const mat4_detail::Transformed t = mat4_detail::transform(x, y, z, m);
  v.nx = t.first;
  v.ny = t.second;
  v.nz = t.third;
}

// sx, sy from x, y, z; a depth of exactly 0 divides by -1. Per axis
// (position x s + centre) x scale, both axes side by side.
inline void sr_project_vertex(RenderVertex& v) {
  const double depth = v.z == 0.0f ? -1.0 : static_cast<double>(v.z);
#if TUK_X86_SIMD
  const __m128d s = _mm_set1_pd(sr_focal / depth);
  const __m128d position = _mm_cvtps_pd(_mm_setr_ps(v.x, v.y, 0, 0));
  const __m128d centre = _mm_setr_pd(sr_centre_x, sr_centre_y);
  const __m128d scale = _mm_setr_pd(sr_scale_x, sr_scale_y);
  const __m128 screen = _mm_cvtpd_ps(_mm_mul_pd(_mm_add_pd(_mm_mul_pd(position, s), centre), scale));
  v.sx = _mm_cvtss_f32(screen);
  v.sy = _mm_cvtss_f32(_mm_shuffle_ps(screen, screen, 1));
#else
  const double s = sr_focal / depth;
  v.sx = static_cast<float>((v.x * s + sr_centre_x) * static_cast<double>(sr_scale_x));
  v.sy = static_cast<float>((v.y * s + sr_centre_y) * static_cast<double>(sr_scale_y));
#endif
}

// Scales nx, ny, nz to unit length; a zero normal gives NaNs.
inline void vec3_normalize(RenderVertex& v) {
  const double nx = v.nx;
  const double ny = v.ny;
  const double nz = v.nz;
  const double k = 1.0 / std::sqrt(nx * nx + ny * ny + nz * nz);
  v.nx = static_cast<float>(nx * k);
  v.ny = static_cast<float>(ny * k);
  v.nz = static_cast<float>(nz * k);
}

inline void sr_project_triangle(RenderTriangle& t) {
  for (RenderVertex& corner : t.corners) {
    sr_project_vertex(corner);
  }
}
