#include "render/raster_spans.h"

#if TUK_X86_SIMD

#include "render/combine_avx2.h"
#include "render/render.h"

#include <algorithm>
#include <bit>
#include <immintrin.h>
#include <utility>

// The single-texture spans eight pixels a step in AVX2 registers (four of
// each of two rows, or eight of one), the texels gathered by the processor,
// for power-of-two textures; other textures go to the SSE2 routines. Every
// function here runs only where simd_level() is avx2.

namespace {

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

// Only the lanes set in `wanted` fetch their texel (the others read 0): a lane
// past the end of its row would load a cache line the blend then drops.
[[gnu::always_inline, gnu::target("avx2")]] inline __m256i gather8(const GatheredTexels& t, __m256i u, __m256i v,
                                                                   __m256i wanted) {
  const __m256i index = _mm256_and_si256(
      _mm256_add_epi32(_mm256_sllv_epi32(_mm256_srai_epi32(v, 16), t.row_shift), _mm256_srai_epi32(u, 16)),
      t.index_mask);
  return _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), t.pixels, index, wanted, 4);
}

// Each lane of a group is in its row while the row's remaining pixel count
// exceeds the lane's place in the group; the counts step down a group at a time.

// One row, eight pixels a group. Where the canvas goes on for seven pixels
// past the row (every row of a rasterised triangle, which keeps off the
// canvas's last row), a group reads and writes back the pixels after the row
// unchanged; otherwise only the row's own pixels are touched.
template <int32_t Mode>
[[gnu::always_inline, gnu::target("avx2")]] inline void draw_row8(uint32_t* row, int32_t count, bool canvas_goes_on,
                                                                  __m256i u, __m256i v, __m256i u_step, __m256i v_step,
                                                                  const GatheredTexels& texels) {
  const __m256i place = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i remaining = _mm256_set1_epi32(count);
  for (int32_t k = 0; k < count; k += 8) {
    const __m256i in_row = _mm256_cmpgt_epi32(remaining, place);
    const __m256i texels8 = gather8(texels, u, v, in_row);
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
                                                                  uint32_t* second, int32_t second_count, __m256i u,
                                                                  __m256i v, __m256i u_step, __m256i v_step,
                                                                  const GatheredTexels& texels) {
  const __m256i place = _mm256_setr_epi32(0, 1, 2, 3, 0, 1, 2, 3);
  __m256i remaining = _mm256_set_m128i(_mm_set1_epi32(second_count), _mm_set1_epi32(first_count));
  const int32_t count = std::max(first_count, second_count);
  for (int32_t k = 0; k < count; k += 4) {
    const __m256i in_rows = _mm256_cmpgt_epi32(remaining, place);
    const __m256i texels8 = gather8(texels, u, v, in_rows);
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
  if (!sr_texels_masked(job.texture)) {
    SR_SINGLE_SPANS_SSE2[static_cast<std::size_t>(Mode)](job);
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
  const __m128i start = sr_fixed_of4(_mm_setr_ps(job.left.x, job.right.x, job.left.u, job.left.v));
  const __m128i step = sr_fixed_of4(_mm_setr_ps(job.left.dx_dy, job.right.dx_dy, job.left.du_dy, job.left.dv_dy));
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

template <std::size_t... Mode>
constexpr SingleSpans single_spans(std::index_sequence<Mode...>) {
  return {&single_span_avx2<static_cast<int32_t>(Mode)>...};
}

}  // namespace

constexpr SingleSpans SR_SINGLE_SPANS_AVX2 = single_spans(std::make_index_sequence<SR_MODE_COUNT>());

#endif
