#pragma once

// The instruction sets the pixel kernels choose from at run time: the row
// converters, the blend rows and the renderer's spans. Each kernel has a
// scalar form, whose formulas define it and which runs on any processor, and
// may have SSE2 and AVX2 forms that give the same results for whole groups of
// pixels. A call takes the widest form the processor offers, at most the
// limit; tests and benchmarks lower the limit to reach every form on one
// machine and hold it to the scalar one. The form is chosen in one place,
// simd_pick; a kernel takes no level, and nothing else switches on it.
//
// The vector forms are compiled where TUK_X86_SIMD is 1: x86-64 builds that
// keep the vector paths (cmake -DTUK_VECTOR_PATHS=OFF leaves only the scalar
// code, as on any other processor). SSE2 is part of x86-64 and needs no mark;
// AVX2 code is marked function by function with [[gnu::target("avx2")]] and
// runs only after simd_level() has said the processor has it.

#include <span>

#if defined(__x86_64__) && defined(__SSE2__) && !defined(TUK_NO_VECTOR_PATHS)
#define TUK_X86_SIMD 1
#else
#define TUK_X86_SIMD 0
#endif

enum class SimdLevel { scalar, sse2, avx2 };

// The widest level this processor and build offer, detected once.
SimdLevel simd_best_level();

// Every level up to the best, scalar first: what a test can run here.
std::span<const SimdLevel> simd_levels();

// The level kernels use from now on is at most `limit` (avx2 lifts the limit).
void simd_limit_level(SimdLevel limit);

// The level kernels use: the best one, at most the limit.
SimdLevel simd_level();

// "scalar", "sse2" or "avx2", for test and benchmark names.
const char* simd_level_name(SimdLevel level);

// A kernel's forms, one a level (functions, or tables of them). A level with
// no form of its own (null; every vector level where TUK_X86_SIMD is 0) is
// served by the next narrower one.
template <typename Form>
struct SimdForms {
  Form scalar;
  Form sse2 = nullptr;
  Form avx2 = nullptr;
};

// The form simd_level() allows.
template <typename Form>
Form simd_pick(const SimdForms<Form>& forms) {
  const SimdLevel level = simd_level();
  if (level >= SimdLevel::avx2 && forms.avx2 != nullptr) {
    return forms.avx2;
  }
  if (level >= SimdLevel::sse2 && forms.sse2 != nullptr) {
    return forms.sse2;
  }
  return forms.scalar;
}
