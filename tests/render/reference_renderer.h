#pragma once

// The renderer's drawing written out plainly, one pixel and one value at a
// time, as the yardstick for the shortcuts and vector code of render/: the
// flush clipping every triangle against every plane, and the rasterisers with
// the same set-up, fill rule, float-held edges, texel wrapping and combine modes.

#include "canvas/canvas.h"
#include "render/raster.h"
#include "render/vertex.h"

// Draw into sr_target, reading sr_framebuffer_combine_mode and
// sr_texture_combine_mode, as sr_raster_triangle and sr_raster_triangle_dual do.
void reference_raster_triangle(const Canvas& texture, const RenderTriangle& triangle);
void reference_raster_triangle_dual(const Canvas& texture0, const Canvas& texture1, const RenderTriangle& triangle);

// The span routines: `blend` combines under sr_framebuffer_combine_mode, else copies.
void reference_span(const SpanJob& job, bool blend);
void reference_dual_span(const DualSpanJob& job, bool blend);

// sr_flush without its shortcuts: every record is clipped against all five
// planes with sr_clip_polygon, and filled by the reference rasterisers.
void reference_flush();
