#pragma once

// sin, cos and atan2 in double, computed by our own code from IEEE additions,
// multiplications and divisions alone, so that every platform (glibc, musl on
// the page, MinGW-w64's C library, arm64) gets the same bits for the same
// argument: C libraries differ by up to hundreds of units in the last place,
// and the snowfall evaluates a million sines a show. Nothing here may be fused
// into a multiply-add (the build passes -ffp-contract=off) or carried in wider
// registers (x86-64 and arm64 keep doubles in double registers).
//
// Within 1 ulp of the exact result, and of glibc's: sin and cos for
// |x| < 2^20 pi/2, atan2 everywhere. Beyond 2^20 pi/2 (the show never goes
// there) x is first reduced by the exact remainder of the double nearest 2 pi,
// which stays the same everywhere but loses about |x| x 2^-54 absolute.
//
// The method, its expressions and its coefficients are fdlibm's: Cody-Waite
// reduction by pi/2 in three 33-bit parts, and its minimax polynomials on
// [-pi/4, pi/4] (sin, cos) and [0, 7/16] (atan). fdlibm's notice:
//   Copyright (C) 1993 by Sun Microsystems, Inc. All rights reserved.
//   Developed at SunPro, a Sun Microsystems, Inc. business.
//   Permission to use, copy, modify, and distribute this software is freely
//   granted, provided that this notice is preserved.

#include <cmath>
#include <cstdint>

namespace trig_detail {

// std::bit_cast's builtin: the page's standard library (libc++ 13) lacks std::bit_cast.
constexpr uint64_t bits_of(double x) { return __builtin_bit_cast(uint64_t, x); }

constexpr int biased_exponent(double x) { return static_cast<int>((bits_of(x) >> 52) & 0x7ff); }

constexpr bool sign_bit(double x) { return (bits_of(x) >> 63) != 0; }

constexpr double magnitude(double x) { return __builtin_bit_cast(double, bits_of(x) & ~(uint64_t{1} << 63)); }

// sin(x + tail) for |x + tail| <= about pi/4, tail below half an ulp of x.
// Without a tail the sum is formed the shorter way, as fdlibm does.
constexpr double kernel_sin(double x, double tail, bool has_tail) {
  constexpr double S1 = -0x1.5555555555549p-3;
  constexpr double S2 = 0x1.111111110f8a6p-7;
  constexpr double S3 = -0x1.a01a019c161d5p-13;
  constexpr double S4 = 0x1.71de357b1fe7dp-19;
  constexpr double S5 = -0x1.ae5e68a2b9cebp-26;
  constexpr double S6 = 0x1.5d93a5acfd57cp-33;
  const double z = x * x;
  const double w = z * z;
  const double r = S2 + z * (S3 + z * S4) + z * w * (S5 + z * S6);
  const double v = z * x;
  if (!has_tail) {
    return x + v * (S1 + z * r);
  }
  return x - ((z * (0.5 * tail - v * r) - tail) - v * S1);
}

// cos(x + tail) under the same conditions.
constexpr double kernel_cos(double x, double tail) {
  constexpr double C1 = 0x1.555555555554cp-5;
  constexpr double C2 = -0x1.6c16c16c15177p-10;
  constexpr double C3 = 0x1.a01a019cb1590p-16;
  constexpr double C4 = -0x1.27e4f809c52adp-22;
  constexpr double C5 = 0x1.1ee9ebdb4b1c4p-29;
  constexpr double C6 = -0x1.8fae9be8838d4p-37;
  const double z = x * x;
  const double w = z * z;
  const double r = z * (C1 + z * (C2 + z * C3)) + w * w * (C4 + z * (C5 + z * C6));
  const double half_z = 0.5 * z;
  const double one_less = 1.0 - half_z;
  // 1 - z/2 exactly as one_less plus what its rounding dropped.
  return one_less + (((1.0 - one_less) - half_z) + (z * r - x * tail));
}

struct Reduced {
  double hi;  // x - quadrant pi/2 = hi + lo, |hi| <= about pi/4
  double lo;
  int quadrant;  // modulo 4 is what counts
};

// Beyond this |x|, quadrant x pio2_1 would no longer be exact.
inline constexpr double REDUCTION_LIMIT = 0x1.921fbp+20;
inline constexpr double TWO_PI = 0x1.921fb54442d18p+2;
// Below this |x| (just above pi/4) the kernels take x as it is.
inline constexpr double PI_4_BOUND = 0x1.921fcp-1;

constexpr Reduced reduce(double x) {
  constexpr double INV_PIO2 = 0x1.45f306dc9c883p-1;
  constexpr double PIO2_1 = 0x1.921fb54400000p+0;    // the first 33 bits of pi/2
  constexpr double PIO2_1T = 0x1.0b4611a626331p-34;  // pi/2 - PIO2_1
  constexpr double PIO2_2 = 0x1.0b4611a600000p-34;   // the next 33 bits
  constexpr double PIO2_2T = 0x1.3198a2e037073p-69;
  constexpr double PIO2_3 = 0x1.3198a2e000000p-69;  // and the next 33
  constexpr double PIO2_3T = 0x1.b839a252049c1p-104;
  // Adding and taking away 1.5 x 2^52 rounds to the nearest integer.
  constexpr double TO_INTEGER = 0x1.8p52;

  const double turns = x * INV_PIO2 + TO_INTEGER - TO_INTEGER;
  double r = x - turns * PIO2_1;
  double w = turns * PIO2_1T;
  double hi = r - w;
  // Where x lies close to a multiple of pi/2 the first difference cancels
  // most of its bits: take more parts of pi/2, once or twice.
  const int x_exponent = biased_exponent(x);
  if (x_exponent - biased_exponent(hi) > 16) {
    double t = r;
    w = turns * PIO2_2;
    r = t - w;
    w = turns * PIO2_2T - ((t - r) - w);
    hi = r - w;
    if (x_exponent - biased_exponent(hi) > 49) {
      t = r;
      w = turns * PIO2_3;
      r = t - w;
      w = turns * PIO2_3T - ((t - r) - w);
      hi = r - w;
    }
  }
  return {hi, (r - hi) - w, static_cast<int>(turns)};
}

constexpr Reduced reduce_any(double x) {
  if (magnitude(x) < REDUCTION_LIMIT) {
    return reduce(x);
  }
  // fmod is exact, so the same on every platform.
  return reduce(std::fmod(x, TWO_PI));
}

// atan(x) for x >= 0, or x of either sign below 7/16.
constexpr double atan_reduced(double x) {
  constexpr double ATAN_HI[] = {0x1.dac670561bb4fp-2, 0x1.921fb54442d18p-1, 0x1.f730bd281f69bp-1,
                                0x1.921fb54442d18p+0};  // atan(0.5), atan(1), atan(1.5), pi/2
  constexpr double ATAN_LO[] = {0x1.a2b7f222f65e2p-56, 0x1.1a62633145c07p-55, 0x1.007887af0cbbdp-56,
                                0x1.1a62633145c07p-54};  // what the doubles above leave out
  constexpr double AT[] = {0x1.555555555550dp-2, -0x1.999999998ebc4p-3, 0x1.24924920083ffp-3, -0x1.c71c6fe231671p-4,
                           0x1.745cdc54c206ep-4, -0x1.3b0f2af749a6dp-4, 0x1.10d66a0d03d51p-4, -0x1.dde2d52defd9ap-5,
                           0x1.97b4b24760debp-5, -0x1.2b4442c6a6c2fp-5, 0x1.0ad3ae322da11p-6};
  int base = -1;
  if (x >= 0x1p66) {
    return ATAN_HI[3] + ATAN_LO[3];
  }
  if (magnitude(x) < 0x1p-27) {
    return x;
  }
  if (x >= 0.4375) {
    // atan(x) = atan(c) + atan((x - c) / (1 + x c)) for c = 0.5, 1, 1.5, infinity.
    if (x < 0.6875) {
      base = 0;
      x = (2.0 * x - 1.0) / (2.0 + x);
    } else if (x < 1.1875) {
      base = 1;
      x = (x - 1.0) / (x + 1.0);
    } else if (x < 2.4375) {
      base = 2;
      x = (x - 1.5) / (1.0 + 1.5 * x);
    } else {
      base = 3;
      x = -1.0 / x;
    }
  }
  const double z = x * x;
  const double w = z * z;
  const double odd = z * (AT[0] + w * (AT[2] + w * (AT[4] + w * (AT[6] + w * (AT[8] + w * AT[10])))));
  const double even = w * (AT[1] + w * (AT[3] + w * (AT[5] + w * (AT[7] + w * AT[9]))));
  if (base < 0) {
    return x - x * (odd + even);
  }
  return ATAN_HI[base] - ((x * (odd + even) - ATAN_LO[base]) - x);
}

}  // namespace trig_detail

constexpr double trig_sin(double x) {
  using namespace trig_detail;
  if (biased_exponent(x) == 0x7ff) {
    return x - x;  // NaN for infinities, NaN stays NaN
  }
  if (magnitude(x) < 0x1p-27) {
    return x;  // keeps the sign of zero; the polynomial would not
  }
  if (magnitude(x) < PI_4_BOUND) {
    return kernel_sin(x, 0.0, false);
  }
  const Reduced r = reduce_any(x);
  switch (r.quadrant & 3) {
    case 0:
      return kernel_sin(r.hi, r.lo, true);
    case 1:
      return kernel_cos(r.hi, r.lo);
    case 2:
      return -kernel_sin(r.hi, r.lo, true);
    default:
      return -kernel_cos(r.hi, r.lo);
  }
}

constexpr double trig_cos(double x) {
  using namespace trig_detail;
  if (biased_exponent(x) == 0x7ff) {
    return x - x;
  }
  if (magnitude(x) < PI_4_BOUND) {
    return kernel_cos(x, 0.0);
  }
  const Reduced r = reduce_any(x);
  switch (r.quadrant & 3) {
    case 0:
      return kernel_cos(r.hi, r.lo);
    case 1:
      return -kernel_sin(r.hi, r.lo, true);
    case 2:
      return -kernel_cos(r.hi, r.lo);
    default:
      return kernel_sin(r.hi, r.lo, true);
  }
}

// The angle of (x, y) from the positive x axis, in [-pi, pi], with the signs
// of zeros and the infinities as C's atan2 gives them.
constexpr double trig_atan2(double y, double x) {
  using namespace trig_detail;
  constexpr double PI = 0x1.921fb54442d18p+1;
  constexpr double PI_LO = 0x1.1a62633145c07p-53;  // pi - PI
  constexpr double PI_2 = 0x1.921fb54442d18p+0;
  constexpr double PI_4 = 0x1.921fb54442d18p-1;
  if (x != x || y != y) {
    return x + y;
  }
  const bool y_negative = sign_bit(y);
  const bool x_negative = sign_bit(x);
  const auto with_sign_of_y = [&](double angle) { return y_negative ? -angle : angle; };
  if (y == 0) {
    return x_negative ? with_sign_of_y(PI) : y;
  }
  if (x == 0) {
    return with_sign_of_y(PI_2);
  }
  const bool x_infinite = biased_exponent(x) == 0x7ff;
  const bool y_infinite = biased_exponent(y) == 0x7ff;
  if (x_infinite) {
    if (y_infinite) {
      return with_sign_of_y(x_negative ? 3 * PI_4 : PI_4);
    }
    return with_sign_of_y(x_negative ? PI : 0.0);
  }
  if (y_infinite) {
    return with_sign_of_y(PI_2);
  }
  // The angle from the x axis nearest to (x, y), then its quadrant.
  const int exponent_gap = biased_exponent(y) - biased_exponent(x);
  if (exponent_gap > 60) {
    return with_sign_of_y(PI_2 + 0.5 * PI_LO);
  }
  double angle = 0;  // left at 0 where PI below stands for the whole angle
  if (!x_negative || exponent_gap >= -60) {
    angle = atan_reduced(magnitude(y / x));
  }
  if (!x_negative) {
    return with_sign_of_y(angle);
  }
  return with_sign_of_y(PI - (angle - PI_LO));
}
