#pragma once

#include "display/window_rules.h"

#include <SDL_video.h>

#include <optional>

// The frame the window manager has put around a shown window, waited for:
// on X11 its frame extents (0 without a window manager), once SDL knows them
// too, so that the window's position means its client area's; elsewhere what
// SDL reports. Null when the platform or the window manager does not say.
std::optional<WindowBorders> display_frame(SDL_Window* window);

// Takes the frame away from a shown, still framed window and returns the
// frame it had, read where the window system tells it: on X11 the window
// manager's frame extents, which it sets only once it has framed the window
// (0 without a window manager); elsewhere what SDL reports, or null when the
// platform does not say. Under a window manager the window comes back
// unframed through it; this waits until it has, so that a size and place
// asked for next are not overtaken by its own placement.
std::optional<WindowBorders> display_unframe(SDL_Window* window);
