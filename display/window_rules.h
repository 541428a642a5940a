#pragma once

// The display window's decisions as plain functions of their inputs: sizes
// and placement, what each window event means, which video drivers count as
// a display and which texture formats we can fill.

#include "display/convert.h"

#include <SDL_events.h>

#include <cstdint>
#include <optional>

// The zoom commands, issued by the key chords Alt+1, Alt+2 and Alt+4.
inline constexpr int32_t ID_ZOOM_1X = 0x401;
inline constexpr int32_t ID_ZOOM_2X = 0x402;
inline constexpr int32_t ID_ZOOM_4X = 0x404;

struct WindowSize {
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const WindowSize&) const = default;
};

struct WindowRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const WindowRect&) const = default;
};

// The window manager's frame around a framed window's client area.
struct WindowBorders {
  int32_t top = 0;
  int32_t left = 0;
  int32_t bottom = 0;
  int32_t right = 0;
  bool operator==(const WindowBorders&) const = default;
};

// The outer size of a framed window with a width x height client area; with
// no frame reported, the client size.
constexpr WindowSize display_outer_size(int32_t width, int32_t height, const std::optional<WindowBorders>& borders) {
  if (!borders) {
    return {width, height};
  }
  return {width + borders->left + borders->right, height + borders->top + borders->bottom};
}

// Position that centres `size` on `screen`; negative, with half the excess
// off each edge, when the window is the larger (an arithmetic shift).
constexpr int32_t display_centred(int32_t screen, int32_t size) { return (screen - size) >> 1; }

// Where the window opens: the outer size times the zoom (1, 2 or 4), centred
// on the screen, as the zoom command of that factor would place it.
WindowRect display_opening_rect(WindowSize screen, WindowSize outer, int32_t zoom);

// The zoom of a system command: commands 0x400 to 0x40F zoom by
// (command & 7); any other command is not ours.
std::optional<int32_t> display_command_zoom(int32_t command);

// Where a system command puts the window: the opening outer size zoomed by
// the command, centred on the screen; null for a command that is not ours.
std::optional<WindowRect> display_zoom_rect(int32_t command, WindowSize screen, WindowSize outer);

// A decorated window (--windowed) is one the window manager frames, moves
// and resizes: its client area holds the frame `zoom` times, never stretched
// unevenly. Rectangles below are client areas, in screen coordinates, and
// `usable` is the screen less the desktop's panels.

// The client rectangle of a decorated window `zoom` times the frame, its
// outer rectangle (with the borders) centred on the usable area; a window
// larger than that area starts at its top or left edge, so that the title
// bar stays on screen to drag.
WindowRect display_decorated_rect(WindowRect usable, WindowSize frame, const WindowBorders& borders, int32_t zoom);

// The largest zoom of 1, 2 and 4, up to `asked`, at which the decorated
// window fits in the usable area; 1 when none does.
int32_t display_fitting_zoom(WindowSize usable, WindowSize frame, const WindowBorders& borders, int32_t asked);

// Where a picture is drawn in an output (the window's client area in
// pixels): over all of it, or with keep_aspect the largest rectangle of the
// picture's own aspect, centred (the rest is black). Empty for an empty
// picture or output.
WindowRect display_picture_rect(WindowSize output, WindowSize picture, bool keep_aspect);

enum class WindowAction {
  none,            // nothing to do
  paint,           // show the last frame again
  close,           // close the display and end the process with status 0
  system_command,  // run `command` (a zoom)
  restore,         // the renderer lost its textures: make them again
};

struct WindowMessage {
  WindowAction action = WindowAction::none;
  int32_t command = 0;
  bool operator==(const WindowMessage&) const = default;
};

// The window procedure's table: what one event asks of the display. Escape
// and close requests close; Alt+1, Alt+2 and Alt+4 issue the zoom commands;
// every other key does nothing.
WindowMessage display_window_message(const SDL_Event& event);

// SDL falls back to a driver that shows nothing when no X11 or Wayland
// server is reachable; such a driver counts only when asked for by name.
bool display_driver_shows_window(const char* driver, bool requested_by_name);

// Whether libwayland has a compositor socket to try: WAYLAND_SOCKET hands
// one over, an absolute WAYLAND_DISPLAY names one; otherwise it looks in
// XDG_RUNTIME_DIR, which must be an absolute path. Without any of these SDL's
// Wayland driver cannot connect, and libwayland only complains on standard
// error. Each argument is the variable's value, null when unset.
bool display_wayland_reachable(const char* wayland_socket, const char* wayland_display, const char* runtime_dir);

// The converter that fills a texture of this SDL pixel format, or null.
// Formats are matched by their bytes per pixel and colour masks, as the
// converters are chosen.
ConvertRowFn display_texture_converter(uint32_t sdl_format);
