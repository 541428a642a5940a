#pragma once

// The depth buffer and row offsets of the render target, made by sr_init and
// released by sr_shutdown. The demo never reads them: the flush sorts its
// triangles by depth and the rasterisers address rows directly.

#include "canvas/canvas.h"

#include <cstdint>

inline constexpr int32_t DEPTH_CLEAR_VALUE = 10000;

extern int32_t* depth_buffer;  // width x height entries of the target
extern int32_t* row_offsets;   // height entries, i x width

// Allocates both for a target of this size (depth entries left as they come,
// entry i of row_offsets i x width); a target without pixels gets neither.
// Throws std::bad_alloc when memory runs out.
void sr_screen_buffers_init(const Canvas& target);
void sr_screen_buffers_free();

// Sets every entry of depth_buffer to DEPTH_CLEAR_VALUE.
void canvas_depth_clear();
