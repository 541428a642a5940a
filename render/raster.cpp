/*
 * Rejects triangles that are not strictly inside sr_target or whose textures have no texels, then
 * picks span routines by simd_level() and combine mode and feeds them triangle halves from
 * sr_set_up_triangle. Single-texture triangles go through a FillQueue of span jobs that is drained
 * when full and at sr_draw_fill_queue; dual-texture triangles are drawn at once, a half at a time.
 */
#include "render/raster.h"

#include "platform/simd.h"
#include "render/combine.h"
#include "render/raster_setup.h"
#include "render/raster_spans.h"
#include "render/render.h"

#include <array>
#include <cstddef>

#if TUK_X86_SIMD
#include <emmintrin.h>
#endif

// Which span routine draws, and when: the rejections, the fill queue, and the
// routine of the instruction level simd_level() allows (simd_pick).

namespace {

// Null pixels or a non-positive width or height count as no texels; every entry point below
// returns early on such a texture.
bool has_texels(const Canvas& texture) { return texture.pixels != nullptr && texture.width > 0 && texture.height > 0; }

#if TUK_X86_SIMD
constexpr SimdForms<const SingleSpans*> SINGLE_SPANS{&SR_SINGLE_SPANS_SCALAR, &SR_SINGLE_SPANS_SSE2,
                                                     &SR_SINGLE_SPANS_AVX2};
// The dual table lists no AVX2 routine.
constexpr SimdForms<const DualSpans*> DUAL_SPANS{&SR_DUAL_SPANS_SCALAR, &SR_DUAL_SPANS_SSE2};
#else
constexpr SimdForms<const SingleSpans*> SINGLE_SPANS{&SR_SINGLE_SPANS_SCALAR};
constexpr SimdForms<const DualSpans*> DUAL_SPANS{&SR_DUAL_SPANS_SCALAR};
#endif

const SingleSpans& single_spans() { return *simd_pick(SINGLE_SPANS); }
const DualSpans& dual_spans() { return *simd_pick(DUAL_SPANS); }

// Unknown texture modes leave texture 0's texel as it is, like SR_COMBINE_OFF.
std::size_t texture_mode_index(int32_t mode) {
  return static_cast<std::size_t>(sr_combine_is_active(mode) ? mode : SR_COMBINE_OFF);
}

// The routine for a framebuffer mode: the copy for SR_COMBINE_OFF, none for a
// mode that changes nothing.
SingleSpan single_span_for(int32_t mode) {
  if (mode == SR_COMBINE_OFF || sr_combine_is_active(mode)) {
    return single_spans()[static_cast<std::size_t>(mode)];
  }
  return nullptr;
}

DualSpan dual_span_for(int32_t texture_mode, int32_t mode) {
  if (mode == SR_COMBINE_OFF || sr_combine_is_active(mode)) {
    // The dual table holds SR_MODE_COUNT routines per texture mode, so texture mode t with
    // framebuffer mode f is entry t x SR_MODE_COUNT + f.
    return dual_spans()[texture_mode_index(texture_mode) * SR_MODE_COUNT + static_cast<std::size_t>(mode)];
  }
  return nullptr;
}

}  // namespace

#if TUK_X86_SIMD

bool sr_lies_inside_target(const RenderTriangle& triangle) {
  // sx and sy of each corner are neighbours: corners 0 and 1 in one register,
  // corner 2 (twice) in another, each lane compared with its own bound.
  const auto screen_position = [](const RenderVertex& v) {
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&v.sx)));
  };
  const auto& c = triangle.corners;
  const __m128 first_two = _mm_movelh_ps(screen_position(c[0]), screen_position(c[1]));
  // Corner 2 fills both halves, so one four-lane movemask covers all six coordinates and 0xF means
  // every test passed.
  const __m128 last = _mm_movelh_ps(screen_position(c[2]), screen_position(c[2]));
  const float right = static_cast<float>(sr_target.width - 1);
  const float bottom = static_cast<float>(sr_target.height - 1);
  const __m128 bounds = _mm_setr_ps(right, bottom, right, bottom);
  const auto inside = [&](__m128 positions) {
    // Both comparisons are strict: with a width of 320, sx must lie in (0, 319).
    return _mm_and_ps(_mm_cmpgt_ps(positions, _mm_setzero_ps()), _mm_cmplt_ps(positions, bounds));  // false for NaN
  };
  return _mm_movemask_ps(_mm_and_ps(inside(first_two), inside(last))) == 0xF && sr_target.pixels != nullptr;
}

#else

bool sr_lies_inside_target(const RenderTriangle& triangle) {
  const float right = static_cast<float>(sr_target.width - 1);
  const float bottom = static_cast<float>(sr_target.height - 1);
  for (const RenderVertex& v : triangle.corners) {
    if (!(v.sx > 0 && v.sx < right && v.sy > 0 && v.sy < bottom)) {  // false for NaN
      return false;
    }
  }
  return sr_target.pixels != nullptr;
}

#endif

// SR_COMBINE_OFF always finds a routine in single_span_for, so the call never goes through a null
// pointer.
void sr_span_copy(SpanJob job) { single_span_for(SR_COMBINE_OFF)(job); }

void sr_span_blend(SpanJob job) {
  // A mode that changes nothing leaves the canvas as it is.
  if (sr_combine_is_active(sr_framebuffer_combine_mode)) {
    single_span_for(sr_framebuffer_combine_mode)(job);
  }
}

void sr_span_dual_copy(DualSpanJob job) { dual_span_for(sr_texture_combine_mode, SR_COMBINE_OFF)(job); }

void sr_span_dual_blend(DualSpanJob job) {
  if (sr_combine_is_active(sr_framebuffer_combine_mode)) {
    dual_span_for(sr_texture_combine_mode, sr_framebuffer_combine_mode)(job);
  }
}

void sr_queue_triangle(FillQueue& queue, Canvas texture, const RenderTriangle& triangle) {
  if (!has_texels(texture)) {
    return;
  }
  // span_mode starts at -1, so the first triangle always looks its routine up; an inactive mode
  // leaves span null and is looked up again on each call.
  if (queue.span_mode != sr_framebuffer_combine_mode || queue.span == nullptr) {
    queue.span_mode = sr_framebuffer_combine_mode;
    queue.span = single_span_for(sr_framebuffer_combine_mode);
  }
  const SingleSpan span = queue.span;
  // A framebuffer mode that changes nothing drops the triangle before any set-up work.
  if (span == nullptr) {
    return;
  }
  const TriangleSetup setup = sr_set_up_triangle<SR_SINGLE_TEXTURE_COORDS>(triangle);
  for (int h = 0; h < setup.half_count; ++h) {
    const TriangleHalf& half = setup.halves[static_cast<std::size_t>(h)];
    // The queue is drained before a span is added, which keeps count within the 64 entries and the
    // spans in the order they were queued.
    if (queue.count == static_cast<int>(queue.spans.size())) {
      sr_draw_fill_queue(queue);
    }
    queue.spans[static_cast<std::size_t>(queue.count++)] = {
        span, {half.left, half.right, half.first_row, half.row_count, setup.dt_dx[0], setup.dt_dx[1], texture}};
  }
}

void sr_draw_fill_queue(FillQueue& queue) {
  for (int i = 0; i < queue.count; ++i) {
    const QueuedSpan& waiting = queue.spans[static_cast<std::size_t>(i)];
    waiting.draw(waiting.job);
  }
  // Emptying the queue after drawing lets the same FillQueue be filled again for the next flush.
  queue.count = 0;
}

void sr_raster_triangle(Canvas texture, const RenderTriangle* triangle) {
  if (!sr_lies_inside_target(*triangle)) {
    return;
  }
  // A fresh local queue drained right away makes this single call draw immediately, in the same
  // order as the queued path.
  FillQueue queue;
  sr_queue_triangle(queue, texture, *triangle);
  sr_draw_fill_queue(queue);
}

void sr_raster_triangle_dual(Canvas texture0, Canvas texture1, const RenderTriangle* triangle) {
  if (!has_texels(texture0) || !has_texels(texture1) || !sr_lies_inside_target(*triangle)) {
    return;
  }
  // The routine is looked up once per triangle and shared by both halves; a null routine means the
  // framebuffer mode changes nothing.
  const DualSpan span = dual_span_for(sr_texture_combine_mode, sr_framebuffer_combine_mode);
  if (span == nullptr) {
    return;
  }
  const TriangleSetup setup = sr_set_up_triangle<SR_DUAL_TEXTURE_COORDS>(*triangle);
  const auto& d = setup.dt_dx;
  for (int h = 0; h < setup.half_count; ++h) {
    const TriangleHalf& half = setup.halves[static_cast<std::size_t>(h)];
    // Dual halves go straight to the routine rather than through a queue, with all four per-pixel
    // texture steps.
    span({half.left, half.right, half.first_row, half.row_count, d[0], d[1], d[2], d[3], texture0, texture1});
  }
}
