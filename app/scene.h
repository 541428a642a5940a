#pragma once

#include "canvas/canvas.h"

#include <cstdint>

// The first 100 seconds: a grey left half under a vertical scroller, a white
// right half whose picture changes every 20 seconds, a black divider between
// them and the snowfall over the left.

extern OwnedCanvas scene_picture;  // shown in the right half
extern int32_t scene_picture_x;
extern int32_t scene_picture_y;
extern OwnedCanvas scene_scroller;
extern float scene_scroll_pos;  // first scroller row shown
extern int32_t scene_stage;     // picture changes made so far, 0 to 4

// Loads the snow texture, starts the flakes and decodes the first picture and
// the scroller.
void scene_setup();

// Draws the frame for the current running_time into screen_canvas, advancing
// the snow and the scroller by the frame timer's delta.
void scene_frame();
