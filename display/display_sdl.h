#pragma once

#include <SDL_video.h>

// The SDL window behind the display, or null while it is closed: for code
// that must reach SDL itself (tests reading back what was shown).
SDL_Window* display_sdl_window();
