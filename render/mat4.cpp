#include "render/mat4.h"

#include "platform/trig.h"

#if TUK_X86_SIMD
#include <emmintrin.h>
#endif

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
  return {static_cast<float>(trig_cos(t)), static_cast<float>(trig_sin(t))};
}

}  // namespace

void mat4_rotation_x(Mat4& m, float degrees) {
  const auto [c, s] = turn_of(degrees);
  mat4_detail::set_rows(m, {1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1});
}

void mat4_rotation_y(Mat4& m, float degrees) {
  const auto [c, s] = turn_of(degrees);
  mat4_detail::set_rows(m, {c, 0, s, 0}, {0, 1, 0, 0}, {-s, 0, c, 0}, {0, 0, 0, 1});
}

void mat4_rotation_z(Mat4& m, float degrees) {
  const auto [c, s] = turn_of(degrees);
  mat4_detail::set_rows(m, {c, -s, 0, 0}, {s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1});
}

void mat4_detail::multiply_in_full(Mat4& a, const Mat4& b) {
#if TUK_X86_SIMD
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
    const __m128d each[4] = {_mm_unpacklo_pd(a01, a01), _mm_unpackhi_pd(a01, a01), _mm_unpacklo_pd(a23, a23),
                             _mm_unpackhi_pd(a23, a23)};
    __m128d low = _mm_mul_pd(each[0], b_low[0]);
    __m128d high = _mm_mul_pd(each[0], b_high[0]);
    for (std::size_t k = 1; k < 4; ++k) {
      low = _mm_add_pd(low, _mm_mul_pd(each[k], b_low[k]));
      high = _mm_add_pd(high, _mm_mul_pd(each[k], b_high[k]));
    }
    _mm_storeu_ps(&product.m[4 * r], _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high)));
  }
  a = product;
#else
  Mat4 product;
  for (std::size_t r = 0; r < 4; ++r) {
    for (std::size_t c = 0; c < 4; ++c) {
      double sum = static_cast<double>(a.m[4 * r]) * b.m[c];
      for (std::size_t k = 1; k < 4; ++k) {
        sum += static_cast<double>(a.m[4 * r + k]) * b.m[4 * k + c];
      }
      product.m[4 * r + c] = static_cast<float>(sum);
    }
  }
  a = product;
#endif
}
