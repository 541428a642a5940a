#pragma once

// Putting pictures onto a canvas and mixing canvases. Every blend works per
// byte and divides by 256 (a shift by 8) with no rounding term, so a blend
// never quite reaches its target: a byte of 255 comes out 254.

#include "canvas/canvas.h"

#include <cstdint>

// canvas_fade_into fades only source pixels whose alpha is above this.
inline constexpr int32_t FADE_ALPHA_THRESHOLD = 200;

// canvas_put_pixel for rows y0 up to (not including) y1 of column x.
void canvas_vline(Canvas& canvas, int32_t x, int32_t y0, int32_t y1, uint32_t colour);

// Copies the w x h rectangle at (sx, sy) of src to (dx, dy) of dst; a zero w or
// h means the whole source. The rectangle is clipped against the destination
// (right, left, bottom, top), cut to HEIGHT rows, then clipped against the
// source, so a window reaching past the picture draws only what exists.
// Opaque sources are copied; sources with alpha go through the alpha blend.
void canvas_blit(Canvas& dst, const Canvas& src, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w, int32_t h,
                 uint32_t colour, bool tint);

// The whole source at (x, y).
void canvas_blit_at(Canvas& dst, const Canvas& src, int32_t x, int32_t y);

// Blends the w x h rectangle at (sx, sy) of src over (dx, dy) of dst by the
// source alpha a: d = (d * (255 - a) + s * a) >> 8 for every byte. Every
// covered pixel is rewritten, even at alpha 0. With tint the colour replaces
// the source colour and the source alpha serves as its coverage. Clipped
// against both canvases.
// The alpha byte goes through the same formula as the colour bytes, so it
// becomes (d.a * (255 - a) + a * a) >> 8: nothing reads the alpha of a
// blended canvas, and one formula for all four bytes keeps the vector path
// short (uniform runs of alpha 0 or 255 become a single saturating subtract).
void canvas_blit_alpha(Canvas& dst, const Canvas& src, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w,
                       int32_t h, uint32_t colour, bool tint);

// The whole source blended at (x, y).
void canvas_blit_alpha_at(Canvas& dst, const Canvas& src, int32_t x, int32_t y);

// The fades, canvas_add and canvas_crossfade below are kept, but the demo never calls them.

// Every byte of every pixel toward the colour: p = (p * L + c * (255 - L)) >> 8
// with L the low byte of level.
void canvas_fade(Canvas& canvas, int32_t level, uint32_t colour);

// Source pixels with alpha a above FADE_ALPHA_THRESHOLD are faded into dst as
// (s * ((L * a) >> 8) + c * (255 - L)) >> 8 per byte (so less opaque pixels come
// out darker); the others are copied unchanged.
//
// canvas_fade_into, canvas_add and canvas_crossfade work on the pixels both
// canvases have: the top-left rectangle of the smaller width and height, each
// canvas read with its own row length. Canvases without pixels are left alone.
void canvas_fade_into(Canvas& dst, const Canvas& src, int32_t level, uint32_t colour);

// dst = per-byte saturating dst + src, two pixels at a time: when a run of
// pixels (the whole canvas, or each row where the widths differ) has an odd
// length, its last pixel is left unchanged.
void canvas_add(const Canvas& src, Canvas& dst);

// Moves dst toward src: nothing for a negative level, an exact copy from 255
// on, otherwise d = (s * level + d * (255 - level)) >> 8 per byte.
void canvas_crossfade(Canvas& dst, const Canvas& src, int16_t level);
