#pragma once

// The stages of sr_flush, open for inspection.

#include "render/render.h"

#include <cstdint>

// The most corners clipping a triangle against the five planes can give:
// each plane adds at most one corner to a convex polygon, but rounding can
// bend a sliver, and a plane then adds at most one corner per two it keeps.
constexpr int sr_max_clip_corners() {
  int corners = 3;
  for (int plane = 0; plane < 5; ++plane) {
    corners += corners / 2;
  }
  return corners;
}
inline constexpr int SR_MAX_CLIP_CORNERS = sr_max_clip_corners();

// True when the projected corners wind the wrong way on screen (their cross
// product is negative; screen y grows downward).
bool sr_is_back_facing(const RenderTriangle& triangle);

// trunc((average depth + 500) x 65), low 16 bits: depth 0 gives 32500.
uint32_t sr_depth_key(const RenderTriangle& triangle);

// Stable descending order of the keys: a least-significant-bit-first radix
// sort, one key bit per pass, records with the bit set first.
void sr_sort_by_depth(SortList& list);

// The second pass: clip, project, fan and draw the sorted records.
void sr_draw_sorted(const SortList& list);

// normal . (x, y, z) of the vertex.
float sr_plane_distance(const ClipPlane& plane, const RenderVertex& v);

// One Sutherland-Hodgman step: the part of the convex polygon in[0..n-1] on
// the inside of the plane goes to out[0..m-1]. `out` holds at least
// n + n / 2 corners; every input corner gets its clip_distance.
void sr_clip_polygon(const ClipPlane& plane, RenderVertex* in, int n, RenderVertex* out, int& m);
