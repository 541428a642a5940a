#pragma once

#include "canvas/canvas.h"

#include <array>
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

// Shows the picture at (x, y) of the screen from the next frame on, in place
// of the current one. Pictures change through here only: it also readies the
// picture as scene_draw_picture copies it.
void scene_show_picture(OwnedCanvas picture, int32_t x, int32_t y);

// Draws the frame for the current running_time into screen_canvas, advancing
// the snow and the scroller by the frame timer's delta: scene_advance, then
// the four drawing steps below in their order. Each is callable alone, so
// that a frame's cost can be measured step by step.
void scene_frame();

// Makes the picture changes that running_time has passed since the last
// frame, lets the flakes fall and the scroller rise by dt seconds.
void scene_advance(float dt);

// The drawing steps; they change nothing but the screen.
// The grey left half, the black divider and the white right half, but for
// where the picture goes when it lies wholly on the white.
void scene_paint_background();
// The current picture onto the right half: blended onto the white, which a
// picture lying wholly on it had blended once when it was shown and is now
// copied.
void scene_draw_picture();
// The flakes over the left half.
void scene_draw_snowfall();
// The scroller's window, blended over everything.
void scene_draw_scroller();

// The drawing steps by name, in the order scene_frame draws them.
struct SceneStep {
  const char* name;
  void (*draw)();
};
inline constexpr std::array<SceneStep, 4> SCENE_STEPS{{
    {"background", scene_paint_background},
    {"picture", scene_draw_picture},
    {"snowfall", scene_draw_snowfall},
    {"scroller", scene_draw_scroller},
}};
