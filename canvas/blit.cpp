/*
 * Copies or alpha-blends a rectangle of one canvas onto another, and mixes two whole canvases
 * pixel by pixel. The blits build a 64-bit BlitRect, clip it against the destination and then the
 * source, check it with drawable, and hand each remaining row to memmove or canvas_row_blend. The
 * fades, canvas_add and canvas_crossfade go through for_shared_pixels instead, which limits the
 * work to the top-left area both canvases cover and passes each run to a row routine.
 */
#include "canvas/blit.h"

#include "canvas/blend_rows.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

// A blit rectangle; 64-bit so that clipping sums cannot overflow.
struct BlitRect {
  int64_t dx, dy, sx, sy, w, h;
};

// The right edge is cut before the left, so a rectangle overhanging both sides ends exactly at the
// canvas: dx -10, w 600 on a 512-wide canvas becomes w 522, then w 512 with sx moved 10 to the
// right and dx 0. Moving dx or dy forward moves sx or sy by the same amount, which keeps source
// and destination aligned.
void clip_to_destination(BlitRect& r, const Canvas& dst) {
  if (r.dx + r.w > dst.width) {
    r.w = dst.width - r.dx;
  }
  if (r.dx < 0) {
    r.w += r.dx;
    r.sx -= r.dx;
    r.dx = 0;
  }
  if (r.dy + r.h > dst.height) {
    r.h = dst.height - r.dy;
  }
  if (r.dy < 0) {
    r.h += r.dy;
    r.sy -= r.dy;
    r.dy = 0;
  }
}

// Cutting the left or top here moves dx or dy forward by as much as w or h shrinks, so dx + w and
// dy + h stay where destination clipping left them.
void clip_to_source(BlitRect& r, const Canvas& src) {
  if (r.sx < 0) {
    r.w += r.sx;
    r.dx -= r.sx;
    r.sx = 0;
  }
  if (r.sx + r.w > src.width) {
    r.w = src.width - r.sx;
  }
  if (r.sy < 0) {
    r.h += r.sy;
    r.dy -= r.sy;
    r.sy = 0;
  }
  if (r.sy + r.h > src.height) {
    r.h = src.height - r.sy;
  }
}

bool drawable(const BlitRect& r, const Canvas& dst, const Canvas& src) {
  return r.w > 0 && r.h > 0 && dst.pixels != nullptr && src.pixels != nullptr;
}

uint32_t* pixel_at(const Canvas& canvas, int64_t x, int64_t y) { return canvas.pixels + y * canvas.width + x; }

// The rectangle must already lie inside both canvases.
void copy_rows(Canvas& dst, const Canvas& src, const BlitRect& r) {
  const auto row_bytes = static_cast<std::size_t>(r.w) * sizeof(uint32_t);
  for (int64_t i = 0; i < r.h; ++i) {
    // memmove rather than memcpy, so a row stays correct when a canvas is blitted onto itself and
    // the two rows overlap.
    std::memmove(pixel_at(dst, r.dx, r.dy + i), pixel_at(src, r.sx, r.sy + i), row_bytes);
  }
}

void blend_rows(Canvas& dst, const Canvas& src, const BlitRect& r, BlendSource source) {
  for (int64_t i = 0; i < r.h; ++i) {
    canvas_row_blend(pixel_at(dst, r.dx, r.dy + i), pixel_at(src, r.sx, r.sy + i), static_cast<std::size_t>(r.w),
                     source);
  }
}

// Calls row(dst_row, src_row, count) over the top-left area both canvases
// have: in one run when both are exactly that wide, else row by row.
template <typename RowOperation>
void for_shared_pixels(Canvas& dst, const Canvas& src, RowOperation row) {
  if (dst.pixels == nullptr || src.pixels == nullptr) {
    return;
  }
  const int64_t width = std::min(dst.width, src.width);
  const int64_t height = std::min(dst.height, src.height);
  if (width <= 0 || height <= 0) {
    return;
  }
  // Equal widths make the shared rows contiguous in both blocks, so one call covers the area:
  // 512x384 with 512x240 gives a single run of 122880 pixels.
  if (dst.width == width && src.width == width) {
    row(dst.pixels, src.pixels, static_cast<std::size_t>(width * height));
    return;
  }
  for (int64_t y = 0; y < height; ++y) {
    row(pixel_at(dst, 0, y), pixel_at(src, 0, y), static_cast<std::size_t>(width));
  }
}

}  // namespace

// x is not checked here; canvas_put_pixel drops every pixel when x lies outside. With y0 -5 and y1
// 10 only rows 0 to 9 are written.
void canvas_vline(Canvas& canvas, int32_t x, int32_t y0, int32_t y1, uint32_t colour) {
  // Only rows inside the canvas can change, so the loop skips the others.
  const int32_t end = std::min(y1, canvas.height);
  for (int32_t y = std::max(y0, 0); y < end; ++y) {
    canvas_put_pixel(canvas, x, y, colour);
  }
}

void canvas_blit(Canvas& dst, const Canvas& src, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w, int32_t h,
                 uint32_t colour, bool tint) {
  BlitRect r{dx, dy, sx, sy, w, h};
  if (r.w == 0 || r.h == 0) {
    r.w = src.width;
    r.h = src.height;
  }
  clip_to_destination(r, dst);
  r.h = std::min<int64_t>(r.h, HEIGHT);
  clip_to_source(r, src);
  if (!drawable(r, dst, src)) {
    return;
  }
  // Only has_alpha 0 takes the copy path, and colour and tint matter only on the blend path.
  if (src.has_alpha == 0) {
    copy_rows(dst, src, r);
  } else {
    blend_rows(dst, src, r, blend_source(colour, tint));
  }
}

void canvas_blit_at(Canvas& dst, const Canvas& src, int32_t x, int32_t y) {
  canvas_blit(dst, src, x, y, 0, 0, 0, 0, canvas_pack(255, 255, 255, 255), false);
}

void canvas_blit_alpha(Canvas& dst, const Canvas& src, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w,
                       int32_t h, uint32_t colour, bool tint) {
  // Unlike canvas_blit, a zero size is not widened to the whole source, no HEIGHT cap applies, and
  // has_alpha is not consulted.
  BlitRect r{dx, dy, sx, sy, w, h};
  clip_to_destination(r, dst);
  clip_to_source(r, src);
  if (drawable(r, dst, src)) {
    blend_rows(dst, src, r, blend_source(colour, tint));
  }
}

void canvas_blit_alpha_at(Canvas& dst, const Canvas& src, int32_t x, int32_t y) {
  canvas_blit_alpha(dst, src, x, y, 0, 0, src.width, src.height, pixel_white, false);
}

void canvas_fade(Canvas& canvas, int32_t level, uint32_t colour) {
  // The canvas is both destination and source, and the lambda ignores the source pointer to fade
  // each run in place. level & 0xFF keeps the low byte, so 256 acts as 0 and -1 as 255.
  for_shared_pixels(canvas, canvas, [&](uint32_t* pixels, const uint32_t*, std::size_t count) {
    canvas_row_fade(pixels, pixels, count, static_cast<uint32_t>(level & 0xFF), colour);
  });
}

void canvas_fade_into(Canvas& dst, const Canvas& src, int32_t level, uint32_t colour) {
  for_shared_pixels(dst, src, [&](uint32_t* dst_row, const uint32_t* src_row, std::size_t count) {
    canvas_row_fade_into(dst_row, src_row, count, static_cast<uint32_t>(level & 0xFF), colour);
  });
}

void canvas_add(const Canvas& src, Canvas& dst) {
  for_shared_pixels(dst, src, [](uint32_t* dst_row, const uint32_t* src_row, std::size_t count) {
    canvas_row_add(dst_row, src_row, count);
  });
}

void canvas_crossfade(Canvas& dst, const Canvas& src, int16_t level) {
  if (level < 0) {
    return;
  }
  for_shared_pixels(dst, src, [&](uint32_t* dst_row, const uint32_t* src_row, std::size_t count) {
    // The shift by 8 would leave bytes one short of the source, so from 255 on the run is copied
    // exactly.
    if (level >= 255) {
      std::memmove(dst_row, src_row, count * sizeof(uint32_t));
    } else {
      canvas_row_crossfade(dst_row, src_row, count, static_cast<uint32_t>(level));
    }
  });
}
