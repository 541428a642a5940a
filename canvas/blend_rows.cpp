/*
 * Dispatches each row kernel of blend_rows.h to one of its forms. Each kernel has a constant table
 * listing its scalar and SSE2 forms, plus an AVX2 form for the blend. Each call asks simd_pick for
 * the form the current SIMD level allows, so the choice is made anew every time.
 */
#include "canvas/blend_rows.h"

#include "canvas/blend_rows_forms.h"

namespace {

#if TUK_X86_SIMD
// Forms are listed in order scalar, SSE2, AVX2; only the blend has three, so for the others the
// SSE2 form is the highest that can be picked.
constexpr SimdForms<BlendRow> BLEND{canvas_row_blend_scalar, canvas_row_blend_sse2, canvas_row_blend_avx2};
constexpr SimdForms<FadeRow> FADE{canvas_row_fade_scalar, canvas_row_fade_sse2};
constexpr SimdForms<FadeRow> FADE_INTO{canvas_row_fade_into_scalar, canvas_row_fade_into_sse2};
constexpr SimdForms<AddRow> ADD{canvas_row_add_scalar, canvas_row_add_sse2};
constexpr SimdForms<CrossfadeRow> CROSSFADE{canvas_row_crossfade_scalar, canvas_row_crossfade_sse2};
#else
// Without x86 SIMD only the scalar forms are built, so each table holds one form and every call
// runs it.
constexpr SimdForms<BlendRow> BLEND{canvas_row_blend_scalar};
constexpr SimdForms<FadeRow> FADE{canvas_row_fade_scalar};
constexpr SimdForms<FadeRow> FADE_INTO{canvas_row_fade_into_scalar};
constexpr SimdForms<AddRow> ADD{canvas_row_add_scalar};
constexpr SimdForms<CrossfadeRow> CROSSFADE{canvas_row_crossfade_scalar};
#endif

}  // namespace

void canvas_row_blend(uint32_t* dst, const uint32_t* src, std::size_t count, BlendSource source) {
  simd_pick(BLEND)(dst, src, count, source);
}

void canvas_row_fade(uint32_t* dst, const uint32_t* src, std::size_t count, uint32_t level, uint32_t colour) {
  simd_pick(FADE)(dst, src, count, level, colour);
}

void canvas_row_fade_into(uint32_t* dst, const uint32_t* src, std::size_t count, uint32_t level, uint32_t colour) {
  simd_pick(FADE_INTO)(dst, src, count, level, colour);
}

// In both forms an odd last pixel stays unchanged: a 5-pixel row adds into pixels 0 to 3 only.
void canvas_row_add(uint32_t* dst, const uint32_t* src, std::size_t count) { simd_pick(ADD)(dst, src, count); }

void canvas_row_crossfade(uint32_t* dst, const uint32_t* src, std::size_t count, uint32_t level) {
  simd_pick(CROSSFADE)(dst, src, count, level);
}
