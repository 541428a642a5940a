#pragma once

#include <cstdint>

// The one display window: a borderless (or decorated) window showing a
// 32-bit 0xAARRGGBB framebuffer, converted to the renderer's pixel format and
// stretched to the whole window. Escape or closing the window ends the
// process with status 0 from inside the event pump; Alt+1, Alt+2 and Alt+4
// zoom the window.

// How the window opens and presents; the defaults are the show's own.
struct DisplaySettings {
  int32_t zoom = 1;          // the opening size: 1, 2 or 4 times the outer size, centred
  bool keep_aspect = false;  // frames keep their aspect, centred on black, instead of filling the window
  bool vsync = false;        // presents wait for the display's refresh
  bool decorated = false;    // a window the window manager frames, moves and resizes, not a borderless one
};

// Opens a window titled `title`, ready to show width x height frames, with
// the screen saver off while it is open. Borderless, it has the outer size a
// framed window with a width x height client area would have (times the
// zoom), centred on the screen. Decorated, its client area is width x height
// times the largest zoom up to the asked one that fits on the screen, the
// framed window centred there; it can be resized, the frames scaled to fit.
// Returns 1, or 0 when no display can be opened (display_open_error() then
// says why).
int display_open(const char* title, int32_t width, int32_t height, const DisplaySettings& settings = {});

// Why the last display_open failed, in a few words.
const char* display_open_error();

// Handles the window's pending events, then shows one frame of display width
// x display height pixels, rows display width apart, and yields the rest of
// the time slice. Returns 1 when shown, 0 when the frame was dropped.
int display_update(const uint32_t* pixels);

// display_update in its two halves, for timing each: the frame converted
// into the window's texture (1, or 0 when dropped), then the pending events
// handled and the converted frame shown.
int display_convert(const uint32_t* pixels);
void display_show_converted();

// Shows the last frame again.
void display_paint();

// Releases the presentation and the window and switches the screen saver
// back on.
void display_close();

// Handles the window's pending events only: the window stays responsive (and
// Escape or closing still end the process) while something else draws.
void display_pump_events();

// For the closing video: the window on top of all others, covering the
// whole desktop.
void display_make_fullscreen_topmost();

// Hides the mouse cursor and moves it to the screen's top-left corner.
void display_hide_cursor();

// Shows one decoded video frame of any size, bytes B, G, R, x per pixel
// (4-byte aligned rows `stride_bytes` apart), stretched to the whole window
// (or to the largest area of its own aspect, with keep_aspect).
// Returns 1 when shown, 0 when the frame was dropped.
int display_present_frame(const uint8_t* bgrx, int32_t width, int32_t height, int32_t stride_bytes);
