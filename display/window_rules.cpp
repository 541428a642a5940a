#include "display/window_rules.h"

#include <SDL_pixels.h>

#include <string_view>

std::optional<WindowRect> display_zoom_rect(int32_t command, WindowSize screen, WindowSize outer) {
  if ((command & ~0xF) != 0x400) {
    return std::nullopt;
  }
  const int32_t zoom = command & 7;
  const int32_t width = zoom * outer.width;
  const int32_t height = zoom * outer.height;
  return WindowRect{display_centred(screen.width, width), display_centred(screen.height, height), width, height};
}

WindowRect display_opening_rect(WindowSize screen, WindowSize outer, int32_t zoom) {
  return *display_zoom_rect(0x400 | (zoom & 7), screen, outer);
}

namespace {

WindowMessage key_message(const SDL_Keysym& key) {
  if (key.sym == SDLK_ESCAPE) {
    return {WindowAction::close};
  }
  if ((key.mod & KMOD_ALT) != 0) {
    switch (key.sym) {
      case SDLK_1:
        return {WindowAction::system_command, ID_ZOOM_1X};
      case SDLK_2:
        return {WindowAction::system_command, ID_ZOOM_2X};
      case SDLK_4:
        return {WindowAction::system_command, ID_ZOOM_4X};
      default:
        break;
    }
  }
  return {};
}

}  // namespace

WindowMessage display_window_message(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      return {WindowAction::close};
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          return {WindowAction::close};
        case SDL_WINDOWEVENT_EXPOSED:
          return {WindowAction::paint};
        default:
          return {};
      }
    case SDL_KEYDOWN:
      return key_message(event.key.keysym);
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      return {WindowAction::restore};
    default:
      return {};
  }
}

bool display_driver_shows_window(const char* driver, bool requested_by_name) {
  if (requested_by_name) {
    return true;
  }
  // "evdev" is the dummy driver reading input devices: no picture either.
  const std::string_view name = driver != nullptr ? driver : "";
  return !name.empty() && name != "offscreen" && name != "dummy" && name != "evdev";
}

bool display_wayland_reachable(const char* wayland_socket, const char* wayland_display, const char* runtime_dir) {
  const auto set = [](const char* value) { return value != nullptr && value[0] != '\0'; };
  if (set(wayland_socket) || (set(wayland_display) && wayland_display[0] == '/')) {
    return true;
  }
  return set(runtime_dir) && runtime_dir[0] == '/';
}

ConvertRowFn display_texture_converter(uint32_t sdl_format) {
  if (SDL_ISPIXELFORMAT_FOURCC(sdl_format) || SDL_ISPIXELFORMAT_INDEXED(sdl_format)) {
    return nullptr;
  }
  int bits = 0;
  Uint32 red = 0;
  Uint32 green = 0;
  Uint32 blue = 0;
  Uint32 alpha = 0;
  if (!SDL_PixelFormatEnumToMasks(sdl_format, &bits, &red, &green, &blue, &alpha)) {
    return nullptr;
  }
  // The converters are chosen by storage size: a 5-5-5 format is 16 bits a
  // pixel, though SDL counts 15 significant ones.
  return convert_select(SDL_BYTESPERPIXEL(sdl_format) * 8, red, green, blue);
}
