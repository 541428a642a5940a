#pragma once

#include "canvas/canvas.h"

// Kept, but the demo never rescales a canvas.
//
// Resizes the canvas in place to width x factor_x by height x factor_y (each
// truncated toward zero). Every new pixel takes the nearest source pixel
// toward the top left, stepping through the source in 16.16 fixed point, so
// the first row and column always sample the source's first ones. The old
// block (made by canvas_create) is released and has_alpha is kept. A canvas without pixels, or one
// whose new width or height would be below 1, is left unchanged.
void canvas_rescale(Canvas& canvas, float factor_x, float factor_y);

// Draws `source` enlarged by a whole factor into `target`: each source pixel
// becomes a factor x factor block (nearest neighbour), so edges stay as
// sharp as in the source. Nothing happens unless target is exactly factor
// times as wide and as high as source.
void canvas_enlarge(const Canvas& source, Canvas& target, int32_t factor);
