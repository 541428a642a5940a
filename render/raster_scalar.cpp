#include "render/raster_spans.h"

#include "render/combine.h"
#include "render/render.h"

#include <bit>
#include <utility>

// The spans one pixel at a time: the definition the SSE2 and AVX2 routines
// follow, and the routines of processors without them.

namespace {

// Texel addressing by 16.16 coordinates (sr_texels_masked): a mask for
// power-of-two sizes, the modulo otherwise.
struct MaskedTexels {
  explicit MaskedTexels(const Canvas& texture)
      : pixels(texture.pixels),
        row_shift(std::countr_zero(static_cast<uint32_t>(texture.width))),
        mask(static_cast<uint32_t>(static_cast<int64_t>(texture.width) * texture.height - 1)) {}
  uint32_t at(uint32_t u, uint32_t v) const {
    const auto column = static_cast<uint32_t>(static_cast<int32_t>(u) >> 16);
    const auto row = static_cast<uint32_t>(static_cast<int32_t>(v) >> 16);
    return pixels[((row << row_shift) + column) & mask];
  }
  const uint32_t* pixels;
  int row_shift;
  uint32_t mask;
};

struct WrappedTexels {
  explicit WrappedTexels(const Canvas& texture)
      : pixels(texture.pixels), width(texture.width), count(static_cast<int64_t>(texture.width) * texture.height) {}
  uint32_t at(uint32_t u, uint32_t v) const {
    const int64_t index =
        (static_cast<int64_t>(static_cast<int32_t>(v) >> 16) * width + (static_cast<int32_t>(u) >> 16)) % count;
    return pixels[index < 0 ? index + count : index];
  }
  const uint32_t* pixels;
  int64_t width;
  int64_t count;
};

// Both edges of a half and the left edge's texture coordinates as integers,
// stepped a row at a time.
struct EdgeWalk {
  EdgeWalk(const SpanEdge& left, const SpanEdge& right)
      : left_x(sr_fixed_of(left.x)),
        right_x(sr_fixed_of(right.x)),
        u(sr_fixed_of(left.u)),
        v(sr_fixed_of(left.v)),
        u1(sr_fixed_of(left.u1)),
        v1(sr_fixed_of(left.v1)),
        left_x_step(sr_fixed_of(left.dx_dy)),
        right_x_step(sr_fixed_of(right.dx_dy)),
        u_step(sr_fixed_of(left.du_dy)),
        v_step(sr_fixed_of(left.dv_dy)),
        u1_step(sr_fixed_of(left.du1_dy)),
        v1_step(sr_fixed_of(left.dv1_dy)) {}

  int32_t start_column() const { return sr_fixed_ceil(static_cast<int32_t>(left_x)); }
  int32_t end_column() const { return sr_fixed_ceil(static_cast<int32_t>(right_x)); }
  void advance() {
    left_x += left_x_step;
    right_x += right_x_step;
    u += u_step;
    v += v_step;
    u1 += u1_step;
    v1 += v1_step;
  }

  uint32_t left_x, right_x, u, v, u1, v1;
  uint32_t left_x_step, right_x_step, u_step, v_step, u1_step, v1_step;
};

// Calls draw(row pixels from the start column, pixel count, edges) for every
// row with at least one pixel.
template <class DrawRow>
void walk_rows(const SpanEdge& left, const SpanEdge& right, int32_t first_row, int32_t row_count, DrawRow&& draw) {
  // Locals: the pixel stores could otherwise alias the target record.
  uint32_t* const pixels = sr_target.pixels;
  const int64_t width = sr_target.width;
  EdgeWalk edges(left, right);
  int64_t row_start = first_row * width;
  for (int32_t r = 0; r < row_count; ++r, row_start += width) {
    const int32_t start = edges.start_column();
    const int32_t count = edges.end_column() - start;
    if (count >= 1) {
      draw(pixels + row_start + start, count, edges);
    }
    edges.advance();
  }
}

// A texel onto a canvas pixel under the framebuffer mode; SR_COMBINE_OFF copies.
template <int32_t Mode>
uint32_t onto_canvas(uint32_t canvas, uint32_t texel) {
  if constexpr (Mode == SR_COMBINE_OFF) {
    return texel;
  } else {
    return sr_combine1<Mode>(canvas, texel);
  }
}

template <int32_t Mode, class Texels>
void single_span(const SpanJob& job, const Texels& texels) {
  const auto du = static_cast<uint32_t>(job.du_dx);
  const auto dv = static_cast<uint32_t>(job.dv_dx);
  walk_rows(job.left, job.right, job.first_row, job.row_count,
            [&](uint32_t* row, int32_t count, const EdgeWalk& edges) {
              uint32_t u = edges.u;
              uint32_t v = edges.v;
              for (int32_t k = 0; k < count; ++k, u += du, v += dv) {
                row[k] = onto_canvas<Mode>(row[k], texels.at(u, v));
              }
            });
}

template <int32_t Mode>
void single_span(const SpanJob& job) {
  if (sr_texels_masked(job.texture)) {
    single_span<Mode>(job, MaskedTexels(job.texture));
  } else {
    single_span<Mode>(job, WrappedTexels(job.texture));
  }
}

// The two textures' texels merged under the texture mode, then onto the canvas.
template <int32_t TextureMode, int32_t Mode>
void dual_span(const DualSpanJob& job) {
  const WrappedTexels texels0(job.texture0);
  const WrappedTexels texels1(job.texture1);
  const auto du = static_cast<uint32_t>(job.du_dx);
  const auto dv = static_cast<uint32_t>(job.dv_dx);
  const auto du1 = static_cast<uint32_t>(job.du1_dx);
  const auto dv1 = static_cast<uint32_t>(job.dv1_dx);
  walk_rows(job.left, job.right, job.first_row, job.row_count,
            [&](uint32_t* row, int32_t count, const EdgeWalk& edges) {
              uint32_t u = edges.u;
              uint32_t v = edges.v;
              uint32_t u1 = edges.u1;
              uint32_t v1 = edges.v1;
              for (int32_t k = 0; k < count; ++k, u += du, v += dv, u1 += du1, v1 += dv1) {
                const uint32_t texel = sr_combine1<TextureMode>(texels0.at(u, v), texels1.at(u1, v1));
                row[k] = onto_canvas<Mode>(row[k], texel);
              }
            });
}

template <std::size_t... Mode>
constexpr SingleSpans single_spans(std::index_sequence<Mode...>) {
  return {&single_span<static_cast<int32_t>(Mode)>...};
}

template <std::size_t... Index>
constexpr DualSpans dual_spans(std::index_sequence<Index...>) {
  return {&dual_span<static_cast<int32_t>(Index / SR_MODE_COUNT), static_cast<int32_t>(Index % SR_MODE_COUNT)>...};
}

}  // namespace

constexpr SingleSpans SR_SINGLE_SPANS_SCALAR = single_spans(std::make_index_sequence<SR_MODE_COUNT>());
constexpr DualSpans SR_DUAL_SPANS_SCALAR = dual_spans(std::make_index_sequence<SR_MODE_COUNT * SR_MODE_COUNT>());
