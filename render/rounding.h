#pragma once

// The renderer's pixels depend on where its double sums are rounded to float:
// a slope rounded to float and then carried on in double gives other edges
// than the same slope kept in double. Every such rounding is written with
// sr_round_to_float, so that none of them depends on a compiler's flags.
//
// A plain conversion is not enough: GCC 12, once its vectoriser has put a
// rounding to float and the widening back to double into vector registers,
// folds the pair away as if the float held the double exactly (at -O2, in
// the rasteriser's set-up). A float sum with +0 is no such pair and keeps the
// rounding. It gives the float itself, except that -0 comes out +0, which
// none of the values rounded with it can tell apart: each ends in a 16.16
// integer or a comparison, where the two zeros are the same.

// x rounded to the nearest float.
inline float sr_round_to_float(double x) { return static_cast<float>(x) + 0.0f; }
