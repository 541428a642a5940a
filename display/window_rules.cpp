/*
 * Turns the display window's inputs into decisions without touching a window: zoom commands and
 * the rectangles they give, the decorated window's fitting zoom and placement, where the picture
 * goes in the output, what each SDL event means, and which drivers and texture formats the display
 * can use. The zoom path runs from display_command_zoom through display_zoom_rect.
 * display_opening_rect reuses that path, so an opening zoom lands where the matching Alt chord
 * would put the window. No function keeps state, so they can be called in any order.
 */
#include "display/window_rules.h"

#include <SDL_pixels.h>

#include <algorithm>
#include <string_view>

std::optional<int32_t> display_command_zoom(int32_t command) {
  // Only 0x400 to 0x40F pass; the low three bits are the factor, so 0x402 gives 2 and 0x404 gives
  // 4.
  if ((command & ~0xF) != 0x400) {
    return std::nullopt;
  }
  return command & 7;
}

std::optional<WindowRect> display_zoom_rect(int32_t command, WindowSize screen, WindowSize outer) {
  const std::optional<int32_t> zoom = display_command_zoom(command);
  if (!zoom) {
    return std::nullopt;
  }
  const int32_t width = *zoom * outer.width;
  const int32_t height = *zoom * outer.height;
  // For example, a 1920x1080 screen and a 660x520 outer size at zoom 2 give 1320x1040 at (300,
  // 20).
  return WindowRect{display_centred(screen.width, width), display_centred(screen.height, height), width, height};
}

WindowRect display_decorated_rect(WindowRect usable, WindowSize frame, const WindowBorders& borders, int32_t zoom) {
  const int32_t width = zoom * frame.width;
  const int32_t height = zoom * frame.height;
  const WindowSize outer = display_outer_size(width, height, borders);
  // The clamp at 0 keeps the outer rectangle, title bar included, from starting above or left of
  // the usable area; adding the borders then turns the outer origin into the client origin.
  const int32_t outer_x = usable.x + std::max(0, display_centred(usable.width, outer.width));
  const int32_t outer_y = usable.y + std::max(0, display_centred(usable.height, outer.height));
  return {outer_x + borders.left, outer_y + borders.top, width, height};
}

int32_t display_fitting_zoom(WindowSize usable, WindowSize frame, const WindowBorders& borders, int32_t asked) {
  // Only 4 and 2 are tried, largest first, and any above `asked` is skipped (an asked 3 tries 2);
  // 1 is returned even when it does not fit either.
  for (const int32_t zoom : {4, 2}) {
    const WindowSize outer = display_outer_size(zoom * frame.width, zoom * frame.height, borders);
    if (zoom <= asked && outer.width <= usable.width && outer.height <= usable.height) {
      return zoom;
    }
  }
  return 1;
}

WindowRect display_picture_rect(WindowSize output, WindowSize picture, bool keep_aspect) {
  if (output.width <= 0 || output.height <= 0 || picture.width <= 0 || picture.height <= 0) {
    return {};
  }
  if (!keep_aspect) {
    return {0, 0, output.width, output.height};
  }
  // Products of two sizes, in 64 bits.
  const int64_t picture_by_output = int64_t{picture.width} * output.height;
  const int64_t output_by_picture = int64_t{output.width} * picture.height;
  // Cross-multiplying compares the aspects without dividing: output 1000x600 and picture 640x480
  // give 384000 against 480000, so the picture is the narrower one, drawn 800 wide at x 100.
  if (picture_by_output > output_by_picture) {  // wider than the output: bars above and below
    const auto height = static_cast<int32_t>(int64_t{picture.height} * output.width / picture.width);
    return {0, (output.height - height) / 2, output.width, height};
  }
  const auto width = static_cast<int32_t>(int64_t{picture.width} * output.height / picture.height);
  return {(output.width - width) / 2, 0, width, output.height};
}

WindowRect display_opening_rect(WindowSize screen, WindowSize outer, int32_t zoom) {
  // Masking with 7 keeps the command within 0x400 to 0x407, so display_zoom_rect never returns
  // null here.
  return *display_zoom_rect(0x400 | (zoom & 7), screen, outer);
}

namespace {

WindowMessage key_message(const SDL_Keysym& key) {
  // Escape is tested before the modifiers, so Alt+Escape closes as well.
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
  // An empty value counts as unset; a relative WAYLAND_DISPLAY falls through to the runtime
  // directory check.
  if (set(wayland_socket) || (set(wayland_display) && wayland_display[0] == '/')) {
    return true;
  }
  return set(runtime_dir) && runtime_dir[0] == '/';
}

ConvertRowFn display_texture_converter(uint32_t sdl_format) {
  // FOURCC and indexed formats have no colour masks to match.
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
