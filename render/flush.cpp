#include "render/flush.h"

#include "platform/owned_file.h"
#include "platform/simd.h"
#include "render/outline.h"
#include "render/raster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <span>

#if TUK_X86_SIMD
#include <emmintrin.h>
#endif

namespace {

void trace_corner(std::FILE* trace, const char* format, int index, const RenderVertex& v) {
  std::fprintf(trace, format, index, static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z),
               static_cast<double>(v.sx), static_cast<double>(v.sy));
}

bool on_screen(const RenderVertex& v) { return v.sx >= 0 && v.sx <= WIDTH - 1 && v.sy >= 0 && v.sy <= HEIGHT - 1; }

// The crossing of the edge from `from` toward `to`, whose distances straddle d.
RenderVertex crossing(const RenderVertex& from, const RenderVertex& to, float d) {
  const double t =
      (static_cast<double>(from.clip_distance) - d) / (static_cast<double>(from.clip_distance) - to.clip_distance);
  const auto at = [t](float a, float b) { return static_cast<float>(a + t * (static_cast<double>(b) - a)); };
  RenderVertex v;
  v.x = at(from.x, to.x);
  v.y = at(from.y, to.y);
  v.z = at(from.z, to.z);
  v.tex0_u = at(from.tex0_u, to.tex0_u);
  v.tex0_v = at(from.tex0_v, to.tex0_v);
  v.tex1_u = at(from.tex1_u, to.tex1_u);
  v.tex1_v = at(from.tex1_v, to.tex1_v);
  return v;
}

// Sets every corner's clip_distance, as clipping does, and tells whether all
// of them lie inside the plane.
bool keeps_every_corner(const ClipPlane& plane, RenderVertex* corners, int count) {
  bool inside = true;
  for (int i = 0; i < count; ++i) {
    corners[i].clip_distance = sr_plane_distance(plane, corners[i]);
    inside = inside && corners[i].clip_distance >= plane.d;
  }
  return inside;
}

#if TUK_X86_SIMD

// The five planes of sr_frustum widened to double, two to a register, so
// that a corner meets all of them at once with the sums sr_plane_distance makes.
struct FrustumTest {
  explicit FrustumTest(const std::array<ClipPlane, 5>& planes) {
    const auto pair = [&](auto component, std::size_t p) {
      return _mm_setr_pd(component(planes[p].normal), component(planes[p + 1].normal));
    };
    const auto x = [](const RenderVertex& n) { return static_cast<double>(n.x); };
    const auto y = [](const RenderVertex& n) { return static_cast<double>(n.y); };
    const auto z = [](const RenderVertex& n) { return static_cast<double>(n.z); };
    for (std::size_t p = 0; p < 2; ++p) {
      nx[p] = pair(x, 2 * p);
      ny[p] = pair(y, 2 * p);
      nz[p] = pair(z, 2 * p);
    }
    last = planes[4].normal;
    d_first_four = _mm_setr_ps(planes[0].d, planes[1].d, planes[2].d, planes[3].d);
    d_last = planes[4].d;
  }

  // Bit p is set when the corner lies inside plane p (false for NaN).
  unsigned inside(const RenderVertex& v) const {
    const __m128d x = _mm_set1_pd(v.x);
    const __m128d y = _mm_set1_pd(v.y);
    const __m128d z = _mm_set1_pd(v.z);
    const auto distances = [&](std::size_t p) {
      return _mm_cvtpd_ps(_mm_add_pd(_mm_add_pd(_mm_mul_pd(nx[p], x), _mm_mul_pd(ny[p], y)), _mm_mul_pd(nz[p], z)));
    };
    const __m128 first_four = _mm_movelh_ps(distances(0), distances(1));
    const unsigned bits = static_cast<unsigned>(_mm_movemask_ps(_mm_cmpge_ps(first_four, d_first_four)));
    return bits | (sr_plane_distance({last, d_last}, v) >= d_last ? 16u : 0u);
  }

  __m128d nx[2], ny[2], nz[2];  // planes 0 and 1, then 2 and 3
  RenderVertex last;            // plane 4's normal
  __m128 d_first_four;
  float d_last;
};

#else

// The five planes of sr_frustum, each met with sr_plane_distance.
struct FrustumTest {
  explicit FrustumTest(const std::array<ClipPlane, 5>& frustum) : planes(frustum) {}

  // Bit p is set when the corner lies inside plane p (false for NaN).
  unsigned inside(const RenderVertex& v) const {
    unsigned bits = 0;
    for (std::size_t p = 0; p < planes.size(); ++p) {
      bits |= sr_plane_distance(planes[p], v) >= planes[p].d ? 1u << p : 0u;
    }
    return bits;
  }

  std::array<ClipPlane, 5> planes;
};

#endif

// Working storage of the second pass, reused for every record.
struct ClipWork {
  std::array<RenderVertex, SR_MAX_CLIP_CORNERS> polygon_a;
  std::array<RenderVertex, SR_MAX_CLIP_CORNERS> polygon_b;
  std::array<RenderTriangle, 4> fan;
  FillQueue fills;
};

// The part of the triangle inside the frustum as a fan of at most four
// triangles from its corner 0, projected; corners past the sixth are not
// drawn. A triangle that no plane cuts comes back as it stands in the list.
std::span<const RenderTriangle> visible_fan(const RenderTriangle& source, const FrustumTest& frustum, ClipWork& work) {
  // Planes near, right, top, bottom, left, alternating between the buffers.
  constexpr std::array<std::size_t, 5> PLANE_ORDER = {4, 1, 2, 3, 0};
  const unsigned keeping =
      frustum.inside(source.corners[0]) & frustum.inside(source.corners[1]) & frustum.inside(source.corners[2]);
  const auto* plane = PLANE_ORDER.begin();
  while (plane != PLANE_ORDER.end() && ((keeping >> *plane) & 1u) != 0) {
    ++plane;
  }
  if (plane == PLANE_ORDER.end()) {
    return {&source, 1};
  }

  RenderVertex* in = work.polygon_a.data();
  RenderVertex* out = work.polygon_b.data();
  std::copy(source.corners.begin(), source.corners.end(), in);
  int count = 3;
  for (; plane != PLANE_ORDER.end(); ++plane) {
    if (keeps_every_corner(sr_frustum[*plane], in, count)) {
      continue;  // clipping would copy the polygon unchanged
    }
    int clipped = 0;
    sr_clip_polygon(sr_frustum[*plane], in, count, out, clipped);
    count = clipped;
    std::swap(in, out);
  }
  for (int k = 0; k < count; ++k) {
    sr_project_vertex(in[k]);
  }
  const int fan_count = std::clamp(count - 2, 0, 4);
  for (int f = 0; f < fan_count; ++f) {
    work.fan[static_cast<std::size_t>(f)].corners = {in[0], in[f + 1], in[f + 2]};
  }
  return {work.fan.data(), static_cast<std::size_t>(fan_count)};
}

// Single-texture fills wait in the queue; anything else that draws first
// lets the waiting spans draw, so that the canvas sees the list's order.
void fill(const SortRecord& record, const RenderTriangle& triangle, FillQueue& queue) {
  if (record.texture_id == -1) {
    return;
  }
  const Canvas* texture0 = sr_texture(record.texture_id);
  const int32_t texture1_id = sr_triangle_texture1[static_cast<std::size_t>(record.triangle_index)];
  if (texture0 == nullptr) {
    return;
  }
  if (texture1_id == -1) {
    sr_queue_triangle(queue, *texture0, triangle);
  } else if (const Canvas* texture1 = sr_texture(texture1_id)) {
    sr_draw_fill_queue(queue);
    sr_raster_triangle_dual(*texture0, *texture1, &triangle);
  }
}

}  // namespace

bool sr_is_back_facing(const RenderTriangle& triangle) {
  const RenderVertex& c0 = triangle.corners[0];
  const RenderVertex& c1 = triangle.corners[1];
  const RenderVertex& c2 = triangle.corners[2];
  const double cross = (static_cast<double>(c1.sx) - c0.sx) * (static_cast<double>(c2.sy) - c0.sy) -
                       (static_cast<double>(c1.sy) - c0.sy) * (static_cast<double>(c2.sx) - c0.sx);
  return cross < 0;
}

uint32_t sr_depth_key(const RenderTriangle& triangle) {
  const auto& c = triangle.corners;
  const double average = (static_cast<double>(c[2].z) + c[1].z + c[0].z) * 0.33333334f;
  const double scaled = (average + 500) * 65;
  // Beyond the range of the truncation (or NaN) the key is 0.
  if (!(std::abs(scaled) < 9.0e18)) {
    return 0;
  }
  return static_cast<uint32_t>(static_cast<int64_t>(scaled)) & 0xFFFFu;
}

void sr_sort_by_depth(SortList& list) {
  SortRecord* records = list.records.get();
  SortRecord* set = list.set_bit.get();
  SortRecord* clear = list.clear_bit.get();
  // A pass over a bit that every key shares keeps the order as it is.
  uint32_t any_set = 0;
  uint32_t all_set = 0xFFFFu;
  for (int i = 0; i < list.count; ++i) {
    any_set |= records[i].sort_key;
    all_set &= records[i].sort_key;
  }
  const uint32_t varying = any_set ^ all_set;
  for (uint32_t bit = 0; bit < 16; ++bit) {
    if (((varying >> bit) & 1u) == 0) {
      continue;
    }
    int set_count = 0;
    int clear_count = 0;
    for (int i = 0; i < list.count; ++i) {
      if ((records[i].sort_key >> bit) & 1u) {
        set[set_count++] = records[i];
      } else {
        clear[clear_count++] = records[i];
      }
    }
    std::copy(set, set + set_count, records);
    std::copy(clear, clear + clear_count, records + set_count);
  }
}

float sr_plane_distance(const ClipPlane& plane, const RenderVertex& v) {
  const RenderVertex& n = plane.normal;
  return static_cast<float>(static_cast<double>(n.x) * v.x + static_cast<double>(n.y) * v.y +
                            static_cast<double>(n.z) * v.z);
}

void sr_clip_polygon(const ClipPlane& plane, RenderVertex* in, int n, RenderVertex* out, int& m) {
  m = 0;
  for (int i = 0; i < n; ++i) {
    in[i].clip_distance = sr_plane_distance(plane, in[i]);
  }
  const auto side = [&plane](const RenderVertex& v) { return v.clip_distance - plane.d < 0 ? -1 : 1; };
  for (int i = 0; i < n; ++i) {
    const bool closing = i == n - 1;
    const RenderVertex& from = in[i];
    const RenderVertex& to = in[closing ? 0 : i + 1];
    if (from.clip_distance >= plane.d) {
      out[m++] = from;
    }
    if (side(from) != side(to)) {
      // The closing edge is cut from corner 0 toward the last corner.
      out[m++] = closing ? crossing(to, from, plane.d) : crossing(from, to, plane.d);
    }
  }
}

void sr_draw_sorted(const SortList& list) {
  OwnedFile trace;
  if (sr_trace_done == 0) {
    trace.reset(std::fopen("dump.txt", "w"));
    if (trace) {
      std::fprintf(trace.get(), "Numrows: %i\n\n\n", list.count);
    }
  }

  ClipWork work;
  const FrustumTest frustum(sr_frustum);
  for (int j = 0; j < list.count; ++j) {
    const SortRecord& record = list.records[j];
    const RenderTriangle& source = sr_triangles[static_cast<std::size_t>(record.triangle_index)];
    if (trace) {
      for (const RenderVertex& corner : source.corners) {
        trace_corner(trace.get(), "IN  --   PIREROW: %i  x: %f    y: %f   z: %f    sx: %f   sy: %f\n", j, corner);
      }
    }
    const std::span<const RenderTriangle> fan = visible_fan(source, frustum, work);
    if (fan.empty()) {
      continue;
    }
    if (trace) {
      for (std::size_t f = 0; f < fan.size(); ++f) {
        for (const RenderVertex& corner : fan[f].corners) {
          trace_corner(trace.get(), "OUT  --   polcount %i  x: %f    y: %f   z: %f    sx: %f   sy: %f\n",
                       static_cast<int>(f), corner);
        }
      }
      std::fprintf(trace.get(), "\n");
    }

    for (const RenderTriangle& triangle : fan) {
      if (!sr_lies_inside_target(triangle)) {
        continue;
      }
      fill(record, triangle, work.fills);
      if (record.outline_flag != 0) {
        sr_draw_fill_queue(work.fills);
        const CornerColour& colour = sr_corner_colours[0];
        sr_outline_triangle(&triangle, canvas_pack(colour.r, colour.g, colour.b, 255));
      }
    }
  }
  sr_draw_fill_queue(work.fills);
  sr_trace_done = 1;
}

void sr_flush() {
  SortList& list = sr_sort_list;
  list.count = 0;
  if (!list.records) {
    return;
  }
  const bool texturing = sr_is_enabled(SR_TEXTURE) != 0;
  for (int i = 0; i < sr_triangle_count; ++i) {
    RenderTriangle& triangle = sr_triangles[static_cast<std::size_t>(i)];
    sr_project_triangle(triangle);
    if (sr_is_back_facing(triangle)) {
      continue;
    }
    const auto& c = triangle.corners;
    if (c[0].z < 0 || c[1].z < 0 || c[2].z < 0) {
      continue;
    }
    if (!on_screen(c[0]) && !on_screen(c[1]) && !on_screen(c[2])) {
      continue;
    }
    const auto index = static_cast<std::size_t>(i);
    list.records[list.count++] = {sr_depth_key(triangle), i, texturing ? sr_triangle_texture0[index] : -1,
                                  sr_triangle_outline[index]};
  }
  sr_sort_by_depth(list);
  sr_draw_sorted(list);
}
