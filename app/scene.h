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
// the snow and the scroller by the frame timer's delta: scene_advance, then
// the four drawing steps below in their order. Each is callable alone, so
// that a frame's cost can be measured step by step.
void scene_frame();

// Makes the picture changes that running_time has passed since the last
// frame, lets the flakes fall and the scroller rise by dt seconds.
void scene_advance(float dt);

// The drawing steps; they change nothing but the screen.
// The grey left half, the black divider and the white right half.
void scene_paint_background();
// The current picture onto the right half.
void scene_draw_picture();
// The flakes over the left half.
void scene_draw_snowfall();
// The scroller's window, blended over everything.
void scene_draw_scroller();
