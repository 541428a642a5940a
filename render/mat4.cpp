#include "render/mat4.h"

#include <cmath>

#include <emmintrin.h>

// All sums run in double and are rounded to float once, when stored.

int32_t sr_centre_x = 0;
int32_t sr_centre_y = 0;
float sr_focal = 0;
float sr_scale_x = 0;
float sr_scale_y = 0;

namespace {

struct Turn {
  float cos;
  float sin;
};

Turn turn_of(float degrees) {
  // Unturned axes are the common case (every snowflake); cos and sin of a
  // signed zero are 1 and that zero, exactly.
  if (degrees == 0) {
    return {1.0f, degrees};
  }
  const double t = degrees * SR_DEGREES_TO_RADIANS;
  return {static_cast<float>(std::cos(t)), static_cast<float>(std::sin(t))};
}

// Matrices are written a row per store, so that a product reading a row at
// once does not wait for single elements to reach memory.
void set_rows(Mat4& m, __m128 r0, __m128 r1, __m128 r2, __m128 r3) {
  _mm_storeu_ps(&m.m[0], r0);
  _mm_storeu_ps(&m.m[4], r1);
  _mm_storeu_ps(&m.m[8], r2);
  _mm_storeu_ps(&m.m[12], r3);
}

}  // namespace

void mat4_identity(Mat4& m) {
  set_rows(m, _mm_setr_ps(1, 0, 0, 0), _mm_setr_ps(0, 1, 0, 0), _mm_setr_ps(0, 0, 1, 0), _mm_setr_ps(0, 0, 0, 1));
}

void mat4_translation(Mat4& m, float x, float y, float z) {
  set_rows(m, _mm_setr_ps(1, 0, 0, 0), _mm_setr_ps(0, 1, 0, 0), _mm_setr_ps(0, 0, 1, 0), _mm_setr_ps(x, -y, -z, 1));
}

void mat4_rotation_x(Mat4& m, float degrees) {
  const auto [c, s] = turn_of(degrees);
  set_rows(m, _mm_setr_ps(1, 0, 0, 0), _mm_setr_ps(0, c, s, 0), _mm_setr_ps(0, -s, c, 0), _mm_setr_ps(0, 0, 0, 1));
}

void mat4_rotation_y(Mat4& m, float degrees) {
  const auto [c, s] = turn_of(degrees);
  set_rows(m, _mm_setr_ps(c, 0, s, 0), _mm_setr_ps(0, 1, 0, 0), _mm_setr_ps(-s, 0, c, 0), _mm_setr_ps(0, 0, 0, 1));
}

void mat4_rotation_z(Mat4& m, float degrees) {
  const auto [c, s] = turn_of(degrees);
  set_rows(m, _mm_setr_ps(c, -s, 0, 0), _mm_setr_ps(s, c, 0, 0), _mm_setr_ps(0, 0, 1, 0), _mm_setr_ps(0, 0, 0, 1));
}

namespace {

// The identity times a finite b: each sum has the term b[i] and three
// products of +0 with the rest of b's column, zeros signed like those
// elements. A zero sum is -0 only when all its terms are, so the product is b
// with every zero made +0 unless its whole column is negative. Returns false,
// writing nothing, when b holds an infinity or a NaN.
bool identity_times(Mat4& product, const Mat4& b) {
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
}

}  // namespace

void mat4_multiply(Mat4& a, const Mat4& b) {
  // Matrices are built from sr_load_identity, so the identity on the left is common.
  if (mat4_is_identity(a) && identity_times(a, b)) {
    return;
  }
  // Two columns per register in double: each element's sum runs in the order
  // a0 b0 + a1 b4 + a2 b8 + a3 b12, with exact products of the floats.
  __m128d b_low[4];   // columns 0 and 1 of each row of b
  __m128d b_high[4];  // columns 2 and 3
  for (std::size_t k = 0; k < 4; ++k) {
    const __m128 row = _mm_loadu_ps(&b.m[4 * k]);
    b_low[k] = _mm_cvtps_pd(row);
    b_high[k] = _mm_cvtps_pd(_mm_movehl_ps(row, row));
  }
  Mat4 product;
  for (std::size_t r = 0; r < 4; ++r) {
    const __m128 row = _mm_loadu_ps(&a.m[4 * r]);
    const __m128d a01 = _mm_cvtps_pd(row);
    const __m128d a23 = _mm_cvtps_pd(_mm_movehl_ps(row, row));
    const __m128d each[4] = {_mm_unpacklo_pd(a01, a01), _mm_unpackhi_pd(a01, a01),
                                         _mm_unpacklo_pd(a23, a23), _mm_unpackhi_pd(a23, a23)};
    __m128d low = _mm_mul_pd(each[0], b_low[0]);
    __m128d high = _mm_mul_pd(each[0], b_high[0]);
    for (std::size_t k = 1; k < 4; ++k) {
      low = _mm_add_pd(low, _mm_mul_pd(each[k], b_low[k]));
      high = _mm_add_pd(high, _mm_mul_pd(each[k], b_high[k]));
    }
    _mm_storeu_ps(&product.m[4 * r], _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high)));
  }
  a = product;
}
