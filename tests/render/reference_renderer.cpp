/*
 * Renders triangles with plain per-pixel loops, giving a model for the rasteriser and flush to be
 * compared against. `set_up` sorts a triangle's corners by their first pixel row and splits it at
 * the middle corner into two halves. Each half gets a left and right edge whose position and
 * texture coordinates are 16.16 values held in floats, plus one per-pixel texture step shared by
 * both halves. `walk` then fills each row from the left edge up to the right edge, reading texels
 * with wrapping addresses and either writing them or combining them into `sr_target`.
 * `reference_flush` projects, culls, depth-sorts, clips, fans, rasterises and outlines the queued
 * triangles.
 */
#include "tests/render/reference_renderer.h"

#include "render/combine.h"
#include "render/flush.h"
#include "render/outline.h"
#include "render/render.h"
#include "render/rounding.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace {

struct Corner {
  float x, y;
  float t[4];  // u, v of unit 0, then of unit 1
  // Ceiling of the corner's 16.16 y: the first pixel row at or below it.
  int32_t first_row;
};

struct Slopes {
  float dx;
  float dt[4];
};

// Change per unit of y, rounded to float, so later sums use exactly the float slopes. Equal
// heights give an infinite or NaN slope, but `set_up` uses such an edge only in a half with zero
// rows.
Slopes slopes(const Corner& from, const Corner& to) {
  const double height = static_cast<double>(to.y) - from.y;
  Slopes s{};
  s.dx = sr_round_to_float((static_cast<double>(to.x) - from.x) / height);
  for (int i = 0; i < 4; ++i) {
    s.dt[i] = sr_round_to_float((static_cast<double>(to.t[i]) - from.t[i]) / height);
  }
  return s;
}

// A 16.16 value stored in a float, for example 1.5 becomes 98304.0f; large values lose their low
// bits to the float mantissa.
float held(double value) { return static_cast<float>(sr_to_fixed(value)); }

// Starts the edge `step` units of y below the corner, at the first pixel row, with every value and
// step held as 16.16.
SpanEdge edge(float x, const float* t, const Slopes& s, double step) {
  SpanEdge e{};
  e.x = held(x + s.dx * step);
  e.dx_dy = held(s.dx);
  e.u = held(t[0] + s.dt[0] * step);
  e.du_dy = held(s.dt[0]);
  e.v = held(t[1] + s.dt[1] * step);
  e.dv_dy = held(s.dt[1]);
  e.u1 = held(t[2] + s.dt[2] * step);
  e.du1_dy = held(s.dt[2]);
  e.v1 = held(t[3] + s.dt[3] * step);
  e.dv1_dy = held(s.dt[3]);
  return e;
}

struct Half {
  SpanEdge left, right;
  int32_t first_row, row_count;
};

struct Setup {
  Half halves[2];
  // Per-pixel steps along a row, in 16.16; both halves share them because the texture mapping is
  // affine.
  int32_t dt_dx[4];
};

bool set_up(const RenderTriangle& triangle, Setup& setup) {
  Corner c[3];
  for (int k = 0; k < 3; ++k) {
    const RenderVertex& v = triangle.corners[static_cast<std::size_t>(k)];
    c[k] = {v.sx, v.sy, {v.tex0_u, v.tex0_v, v.tex1_u, v.tex1_v}, sr_fixed_ceil(sr_to_fixed(v.sy))};
  }
  // Three compare-swaps sort the corners by first row.
  for (const auto& [i, j] : {std::pair{0, 1}, std::pair{0, 2}, std::pair{1, 2}}) {
    if (c[i].first_row > c[j].first_row) {
      std::swap(c[i], c[j]);
    }
  }
  const Corner& a = c[0];
  const Corner& b = c[1];
  const Corner& bottom = c[2];
  // Twice the signed area. Under 0.5, or with every corner starting on one row, nothing is drawn.
  const double twice_area = (static_cast<double>(bottom.x) - a.x) * (static_cast<double>(b.y) - a.y) -
                            (static_cast<double>(bottom.y) - a.y) * (static_cast<double>(b.x) - a.x);
  if (std::abs(twice_area) < 0.5 || bottom.first_row == a.first_row) {
    return false;
  }
  const Slopes long_edge = slopes(a, bottom);
  const double middle_step = static_cast<double>(b.y) - a.y;
  // The long edge's point at the middle corner's height, reached with the float-rounded slopes.
  const float xm = sr_round_to_float(a.x + long_edge.dx * middle_step);
  float tm[4];
  for (int i = 0; i < 4; ++i) {
    tm[i] = sr_round_to_float(a.t[i] + long_edge.dt[i] * middle_step);
  }
  const double width = static_cast<double>(b.x) - xm;
  // A middle corner closer than 0.1 to the long edge gives no row width to divide by; 0.09 is
  // rejected and 0.2 is drawn.
  if (std::abs(width) < 0.1) {
    return false;
  }
  for (int i = 0; i < 4; ++i) {
    // Texture change per pixel: the difference between the middle corner and the long edge at its
    // height, divided by the width between them.
    setup.dt_dx[i] = sr_to_fixed((static_cast<double>(b.t[i]) - tm[i]) / width);
  }
  const bool long_left = !(xm > b.x);
  const auto place = [long_left](Half& half, const SpanEdge& long_part, const SpanEdge& short_part) {
    half.left = long_left ? long_part : short_part;
    half.right = long_left ? short_part : long_part;
  };
  setup.halves[0] = {{}, {}, a.first_row, b.first_row - a.first_row};
  // From the top corner down to its first pixel row: y = 10.2 has first row 11, so p = 0.8.
  const double p = a.first_row - static_cast<double>(a.y);
  place(setup.halves[0], edge(a.x, a.t, long_edge, p), edge(a.x, a.t, slopes(a, b), p));
  setup.halves[1] = {{}, {}, b.first_row, bottom.first_row - b.first_row};
  // The lower half continues the long edge from (xm, tm), which lies at b's height, so both of its
  // edges start q below b.y.
  const double q = b.first_row - static_cast<double>(b.y);
  place(setup.halves[1], edge(xm, tm, long_edge, q), edge(b.x, b.t, slopes(b, bottom), q));
  return true;
}

bool lies_inside_target(const RenderTriangle& triangle) {
  for (const RenderVertex& v : triangle.corners) {
    // Corners must lie strictly inside, off the border rows and columns: on a 32-wide target, sx
    // must be in (0, 31).
    if (!(v.sx > 0 && v.sx < sr_target.width - 1 && v.sy > 0 && v.sy < sr_target.height - 1)) {
      return false;
    }
  }
  return true;
}

bool has_texels(const Canvas& texture) { return texture.pixels != nullptr && texture.width > 0 && texture.height > 0; }

// The 16.16 integer a float-held value stands for; the top of the range rounds up to 2^31.
uint32_t fixed(float value) {
  if (value >= 2147483648.0f) {
    // 2^31 does not fit an int32_t, so it becomes the largest one.
    return std::numeric_limits<int32_t>::max();
  }
  // Negative values become their two's-complement bits, so the unsigned sums in `walk` wrap like
  // 32-bit integer adds.
  return static_cast<uint32_t>(static_cast<int32_t>(value));
}

uint32_t texel(const Canvas& texture, uint32_t u, uint32_t v) {
  const int64_t count = static_cast<int64_t>(texture.width) * texture.height;
  int64_t index =
      (static_cast<int64_t>(static_cast<int32_t>(v) >> 16) * texture.width + (static_cast<int32_t>(u) >> 16)) % count;
  if (index < 0) {
    index += count;
  }
  return texture.pixels[index];
}

void put(uint32_t* pixel, uint32_t value, bool blend) {
  if (blend) {
    sr_combine(sr_framebuffer_combine_mode, pixel, &value);
  } else {
    *pixel = value;
  }
}

// Both routines walk the rows alike; texel_at(u, v, u1, v1) gives a pixel's texel.
template <class Texel>
void walk(const SpanEdge& left, const SpanEdge& right, int32_t first_row, int32_t row_count, const int32_t* dt_dx,
          bool blend, Texel&& texel_at) {
  uint32_t x = fixed(left.x), u = fixed(left.u), v = fixed(left.v), u1 = fixed(left.u1), v1 = fixed(left.v1);
  uint32_t right_x = fixed(right.x);
  for (int32_t r = 0; r < row_count; ++r) {
    // The span covers ceil(left x) up to but excluding ceil(right x); a zero or negative count
    // draws nothing.
    const int32_t start = sr_fixed_ceil(static_cast<int32_t>(x));
    const int32_t count = sr_fixed_ceil(static_cast<int32_t>(right_x)) - start;
    // Computed in 64 bits so row times width cannot overflow.
    const int64_t row = static_cast<int64_t>(first_row + r) * sr_target.width + start;
    // Per-pixel copies: each row restarts from the left edge's values, and the right edge
    // contributes only its x.
    uint32_t pu = u, pv = v, pu1 = u1, pv1 = v1;
    for (int32_t k = 0; k < count; ++k) {
      put(sr_target.pixels + row + k, texel_at(pu, pv, pu1, pv1), blend);
      pu += static_cast<uint32_t>(dt_dx[0]);
      pv += static_cast<uint32_t>(dt_dx[1]);
      pu1 += static_cast<uint32_t>(dt_dx[2]);
      pv1 += static_cast<uint32_t>(dt_dx[3]);
    }
    x += fixed(left.dx_dy);
    right_x += fixed(right.dx_dy);
    u += fixed(left.du_dy);
    v += fixed(left.dv_dy);
    u1 += fixed(left.du1_dy);
    v1 += fixed(left.dv1_dy);
  }
}

// Whether the framebuffer mode draws at all, and whether it blends.
bool draws(bool& blend) {
  // Copy mode always draws; a blend mode draws only when `sr_combine_is_active` accepts it.
  blend = sr_framebuffer_combine_mode != SR_COMBINE_OFF;
  return !blend || sr_combine_is_active(sr_framebuffer_combine_mode);
}

}  // namespace

void reference_span(const SpanJob& job, bool blend) {
  if (blend && !sr_combine_is_active(sr_framebuffer_combine_mode)) {
    return;
  }
  // Unit 1 gets zero steps, and its texel is ignored.
  const int32_t dt_dx[4] = {job.du_dx, job.dv_dx, 0, 0};
  walk(job.left, job.right, job.first_row, job.row_count, dt_dx, blend,
       [&](uint32_t u, uint32_t v, uint32_t, uint32_t) { return texel(job.texture, u, v); });
}

void reference_dual_span(const DualSpanJob& job, bool blend) {
  if (blend && !sr_combine_is_active(sr_framebuffer_combine_mode)) {
    return;
  }
  const int32_t dt_dx[4] = {job.du_dx, job.dv_dx, job.du1_dx, job.dv1_dx};
  walk(job.left, job.right, job.first_row, job.row_count, dt_dx, blend,
       [&](uint32_t u, uint32_t v, uint32_t u1, uint32_t v1) {
         uint32_t t0 = texel(job.texture0, u, v);
         const uint32_t t1 = texel(job.texture1, u1, v1);
         // Combines texture 1's texel into texture 0's with the texture combine mode; the result
         // stays in t0.
         sr_combine(sr_texture_combine_mode, &t0, &t1);
         return t0;
       });
}

void reference_raster_triangle(const Canvas& texture, const RenderTriangle& triangle) {
  Setup setup;
  bool blend = false;
  // `draws` sets `blend` before `set_up` runs, and a failed check skips everything after it.
  if (!has_texels(texture) || !lies_inside_target(triangle) || !draws(blend) || !set_up(triangle, setup)) {
    return;
  }
  for (const Half& half : setup.halves) {
    reference_span({half.left, half.right, half.first_row, half.row_count, setup.dt_dx[0], setup.dt_dx[1], texture},
                   blend);
  }
}

void reference_raster_triangle_dual(const Canvas& texture0, const Canvas& texture1, const RenderTriangle& triangle) {
  Setup setup;
  bool blend = false;
  if (!has_texels(texture0) || !has_texels(texture1) || !lies_inside_target(triangle) || !draws(blend) ||
      !set_up(triangle, setup)) {
    return;
  }
  for (const Half& half : setup.halves) {
    reference_dual_span({half.left, half.right, half.first_row, half.row_count, setup.dt_dx[0], setup.dt_dx[1],
                         setup.dt_dx[2], setup.dt_dx[3], texture0, texture1},
                        blend);
  }
}

void reference_flush() {
  SortList& list = sr_sort_list;
  list.count = 0;
  for (int i = 0; i < sr_triangle_count; ++i) {
    RenderTriangle& triangle = sr_triangles[static_cast<std::size_t>(i)];
    sr_project_triangle(triangle);
    const auto on_screen = [](const RenderVertex& v) {
      return v.sx >= 0 && v.sx <= WIDTH - 1 && v.sy >= 0 && v.sy <= HEIGHT - 1;
    };
    const auto& c = triangle.corners;
    // Drops back-facing triangles, any with a corner behind the eye (z < 0) and any with no corner
    // on screen, screen edges included.
    if (sr_is_back_facing(triangle) || c[0].z < 0 || c[1].z < 0 || c[2].z < 0 ||
        !(on_screen(c[0]) || on_screen(c[1]) || on_screen(c[2]))) {
      continue;
    }
    const auto index = static_cast<std::size_t>(i);
    // Texture -1 marks the triangle untextured when texturing is disabled.
    list.records[list.count++] = {sr_depth_key(triangle), i,
                                  sr_is_enabled(SR_TEXTURE) != 0 ? sr_triangle_texture0[index] : -1,
                                  sr_triangle_outline[index]};
  }
  sr_sort_by_depth(list);

  for (int j = 0; j < list.count; ++j) {
    const SortRecord& record = list.records[j];
    const auto index = static_cast<std::size_t>(record.triangle_index);
    std::array<RenderVertex, SR_MAX_CLIP_CORNERS> a{};
    std::array<RenderVertex, SR_MAX_CLIP_CORNERS> b{};
    std::copy(sr_triangles[index].corners.begin(), sr_triangles[index].corners.end(), a.begin());
    int count = 3;
    RenderVertex* in = a.data();
    RenderVertex* out = b.data();
    // Clips against the frustum planes in the order 4, 1, 2, 3, 0, moving between the two arrays;
    // after each swap, `in` holds the latest polygon.
    for (const std::size_t plane : {4, 1, 2, 3, 0}) {
      int clipped = 0;
      sr_clip_polygon(sr_frustum[plane], in, count, out, clipped);
      count = clipped;
      std::swap(in, out);
    }
    for (int k = 0; k < count; ++k) {
      // Clipping makes new corners, so their screen positions are recomputed.
      sr_project_vertex(in[k]);
    }
    // Fans triangles from in[0], at most four; fewer than three corners give none.
    for (int f = 0; f < std::min(count - 2, 4); ++f) {
      RenderTriangle triangle;
      triangle.corners = {in[0], in[f + 1], in[f + 2]};
      if (!lies_inside_target(triangle)) {
        continue;
      }
      const Canvas* texture0 = record.texture_id == -1 ? nullptr : sr_texture(record.texture_id);
      if (texture0 != nullptr) {
        // Texture 1 of -1 means single-texture drawing; otherwise the dual path runs only if
        // `sr_texture` finds texture 1.
        if (sr_triangle_texture1[index] == -1) {
          reference_raster_triangle(*texture0, triangle);
        } else if (const Canvas* texture1 = sr_texture(sr_triangle_texture1[index])) {
          reference_raster_triangle_dual(*texture0, *texture1, triangle);
        }
      }
      if (record.outline_flag != 0) {
        const CornerColour& colour = sr_corner_colours[0];
        // The outline uses the first corner colour, made opaque.
        sr_outline_triangle(&triangle, canvas_pack(colour.r, colour.g, colour.b, 255));
      }
    }
  }
}
