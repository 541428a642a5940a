/*
 * Runs the process's one SDL window: display_open starts SDL's video subsystem, creates the window
 * and a renderer, takes the first texture format a converter fills and sizes the window.
 * display_close undoes all of it and is also run first by display_open. Framebuffer pixels are
 * converted into frame_texture, and video frames into video_texture by display_present_frame.
 * shown_texture says which of the two display_paint stretches into the window. Events pumped into
 * display_window_proc can repaint, zoom, rebuild textures after a lost device, or close and exit.
 */
#include "display/display.h"

#include "display/convert.h"
#include "display/display_sdl.h"
#include "display/window_frame.h"
#include "display/window_rules.h"

#include <SDL.h>
#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Display state, one display per process. The handles are released only by
// display_close (or a failing display_open); every other end of the process
// leaves them to the operating system.
struct DisplayState {
  int32_t width = 0;
  int32_t height = 0;
  DisplaySettings settings;
  WindowSize outer;       // the borderless window's outer size at zoom 1
  WindowBorders borders;  // the decorated window's frame
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  // Every texture is created in this format, so converter's output layout is what the renderer
  // reads.
  uint32_t texture_format = SDL_PIXELFORMAT_UNKNOWN;
  ConvertRowFn converter = nullptr;
  SDL_Texture* frame_texture = nullptr;  // display width x height, filled by display_update
  SDL_Texture* video_texture = nullptr;  // the size of the last video frame
  WindowSize video_size;
  // It aliases frame_texture or video_texture, or is null, and while it is null display_paint
  // draws nothing.
  SDL_Texture* shown_texture = nullptr;  // what display_paint puts in the window
};

DisplayState state;
// Set by failures in display_open and cleared at each open. The pointer from display_open_error is
// valid until the next open changes it.
std::string open_error;

SDL_Texture* create_texture(int32_t width, int32_t height) {
  SDL_Texture* texture =
      SDL_CreateTexture(state.renderer, state.texture_format, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (texture != nullptr) {
    // The framebuffer's alpha bytes are not coverage: copy, never blend.
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
  }
  return texture;
}

void destroy_textures() {
  if (state.video_texture != nullptr) {
    SDL_DestroyTexture(state.video_texture);
  }
  if (state.frame_texture != nullptr) {
    SDL_DestroyTexture(state.frame_texture);
  }
  // The pointers are cleared even when nothing was destroyed, and shown_texture with them, since
  // it only aliases one of the two.
  state.video_texture = nullptr;
  state.frame_texture = nullptr;
  state.shown_texture = nullptr;
  state.video_size = {};
}

// After a lost device the textures are gone: the frame texture comes back
// now (filled by the next update), the video texture with the next frame.
void restore_textures() {
  // Read before destroy_textures clears the pointers. If video was on screen, nothing shows until
  // display_present_frame makes a new video texture. Otherwise the new, still unfilled frame
  // texture is shown.
  const bool video_was_shown = state.shown_texture != nullptr && state.shown_texture == state.video_texture;
  destroy_textures();
  state.frame_texture = create_texture(state.width, state.height);
  state.shown_texture = video_was_shown ? nullptr : state.frame_texture;
}

void release_display() {
  destroy_textures();
  if (state.renderer != nullptr) {
    SDL_DestroyRenderer(state.renderer);
  }
  if (state.window != nullptr) {
    SDL_DestroyWindow(state.window);
  }
  // Resetting also clears width, height, settings and converter, so a later open starts from
  // nothing.
  state = DisplayState{};
}

int fail_open(std::string reason) {
  open_error = std::move(reason);
  release_display();
  // Only reached after SDL_InitSubSystem succeeded, so the subsystem is shut down again.
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return 0;
}

WindowSize desktop_size() {
  SDL_DisplayMode mode{};
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
    return {};
  }
  return {mode.w, mode.h};
}

// The window's screen less the desktop's panels.
WindowRect usable_area() {
  SDL_Rect area{};
  // A negative display index falls back to display 0. If the usable bounds also fail, the whole
  // desktop at the origin is used.
  if (SDL_GetDisplayUsableBounds(std::max(0, SDL_GetWindowDisplayIndex(state.window)), &area) != 0) {
    const WindowSize screen = desktop_size();
    return {0, 0, screen.width, screen.height};
  }
  return {area.x, area.y, area.w, area.h};
}

void place_window(const WindowRect& rect) {
  SDL_SetWindowSize(state.window, rect.width, rect.height);
  SDL_SetWindowPosition(state.window, rect.x, rect.y);
}

// Leaves SDL's Wayland driver out when it has no socket to try: it would only
// put libwayland's complaint on standard error ahead of our own line. A
// driver the user names is left alone.
void skip_unreachable_wayland() {
  const char* requested = SDL_getenv("SDL_VIDEODRIVER");
  if ((requested != nullptr && requested[0] != '\0') ||
      display_wayland_reachable(SDL_getenv("WAYLAND_SOCKET"), SDL_getenv("WAYLAND_DISPLAY"),
                                SDL_getenv("XDG_RUNTIME_DIR"))) {
    return;
  }
  // Every driver SDL was built with except wayland, comma-separated in SDL's order: wayland, x11,
  // dummy become "x11,dummy". display_open runs this before SDL_InitSubSystem, where the hint
  // takes effect.
  std::string drivers;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string_view name = SDL_GetVideoDriver(i);
    if (name != "wayland") {
      drivers += drivers.empty() ? "" : ",";
      drivers += name;
    }
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

SDL_Renderer* create_renderer(SDL_Window* window, bool vsync) {
  // Without vsync, frames come as fast as the machine draws them.
  const Uint32 present = vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | present);
  // If an accelerated renderer cannot be made, the software one is tried with the same vsync
  // choice.
  return renderer != nullptr ? renderer : SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | present);
}

// The renderer's first texture format that a converter fills.
bool choose_texture_format() {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(state.renderer, &info) != 0) {
    return false;
  }
  for (Uint32 i = 0; i < info.num_texture_formats; ++i) {
    // The first format in the renderer's own order that has a converter wins.
    if (ConvertRowFn converter = display_texture_converter(info.texture_formats[i])) {
      state.texture_format = info.texture_formats[i];
      state.converter = converter;
      return true;
    }
  }
  return false;
}

void zoom(int32_t command) {
  if (state.window == nullptr) {
    return;
  }
  if (!state.settings.decorated) {
    if (const std::optional<WindowRect> rect = display_zoom_rect(command, desktop_size(), state.outer)) {
      place_window(*rect);
    }
  } else if (const std::optional<int32_t> factor = display_command_zoom(command)) {
    place_window(display_decorated_rect(usable_area(), {state.width, state.height}, state.borders, *factor));
  }
}

void display_window_proc(const SDL_Event& event) {
  const WindowMessage message = display_window_message(event);
  switch (message.action) {
    case WindowAction::paint:
      display_paint();
      break;
    case WindowAction::close:
      display_close();
      // std::exit does not return, so no break is needed.
      std::exit(0);
    case WindowAction::system_command:
      zoom(message.command);
      break;
    case WindowAction::restore:
      restore_textures();
      break;
    case WindowAction::none:
      break;
  }
}

// Converts a frame into a streaming texture with the lock's pitch.
bool fill_texture(SDL_Texture* texture, const uint8_t* rows, int32_t width, int32_t height, int32_t stride_bytes) {
  void* locked = nullptr;
  int pitch = 0;
  if (texture == nullptr || SDL_LockTexture(texture, nullptr, &locked, &pitch) != 0) {
    return false;
  }
  // The lock's pitch may exceed width times bytes a pixel, and convert_frame steps destination
  // rows by it.
  convert_frame(state.converter, SDL_BYTESPERPIXEL(state.texture_format), rows, stride_bytes,
                static_cast<uint8_t*>(locked), pitch, width, height);
  SDL_UnlockTexture(texture);
  return true;
}

}  // namespace

int display_open(const char* title, int32_t width, int32_t height, const DisplaySettings& settings) {
  // Releases any earlier window, so a second open replaces the first.
  display_close();
  open_error.clear();
  state.width = width;
  state.height = height;
  state.settings = settings;

  skip_unreachable_wayland();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    open_error = SDL_GetError();
    // The subsystem never started, so unlike later failures there is nothing to quit.
    return 0;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* requested = SDL_getenv("SDL_VIDEODRIVER");
  if (!display_driver_shows_window(driver, requested != nullptr && requested[0] != '\0')) {
    return fail_open(std::string("no X11 or Wayland display (SDL offers only its \"") + driver + "\" driver)");
  }

  const Uint32 resizable = settings.decorated ? SDL_WINDOW_RESIZABLE : 0;
  state.window = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                  SDL_WINDOW_HIDDEN | resizable);
  if (state.window == nullptr) {
    return fail_open(std::string("cannot create the window: ") + SDL_GetError());
  }
  // Before the window is placed: a renderer may have to make the window anew.
  state.renderer = create_renderer(state.window, settings.vsync);
  if (state.renderer == nullptr) {
    return fail_open(std::string("cannot create a renderer: ") + SDL_GetError());
  }
  if (!choose_texture_format()) {
    return fail_open("no converter for any texture format of the renderer");
  }
  state.frame_texture = create_texture(width, height);
  if (state.frame_texture == nullptr) {
    return fail_open(std::string("cannot create the frame texture: ") + SDL_GetError());
  }
  state.shown_texture = state.frame_texture;

  // Shown still framed: the window manager tells its frame only then.
  SDL_ShowWindow(state.window);
  if (settings.decorated) {
    // Zero borders if the frame cannot be read. display_fitting_zoom settles the zoom from
    // settings.zoom, the usable area and those borders.
    state.borders = display_frame(state.window).value_or(WindowBorders{});
    const WindowRect usable = usable_area();
    const WindowSize frame{width, height};
    const int32_t zoom = display_fitting_zoom({usable.width, usable.height}, frame, state.borders, settings.zoom);
    place_window(display_decorated_rect(usable, frame, state.borders, zoom));
  } else {
    state.outer = display_outer_size(width, height, display_unframe(state.window));
    place_window(display_opening_rect(desktop_size(), state.outer, settings.zoom));
  }

  SDL_DisableScreenSaver();
  return 1;
}

const char* display_open_error() { return open_error.c_str(); }

SDL_Window* display_sdl_window() { return state.window; }

int display_update(const uint32_t* pixels) {
  // Events come first: a lost device rebuilds frame_texture before it is filled, and a close
  // request exits before any conversion.
  display_pump_events();
  if (!display_convert(pixels)) {
    return 0;
  }
  state.shown_texture = state.frame_texture;
  display_paint();
  sched_yield();
  return 1;
}

int display_convert(const uint32_t* pixels) {
  // Framebuffer rows are exactly width * 4 bytes apart. The result is 0 when there is no frame
  // texture or its lock fails.
  return fill_texture(state.frame_texture, reinterpret_cast<const uint8_t*>(pixels), state.width, state.height,
                      state.width * 4)
             ? 1
             : 0;
}

// display_convert followed by this does display_update's work in two steps, with events pumped
// between them rather than before the conversion.
void display_show_converted() {
  display_pump_events();
  state.shown_texture = state.frame_texture;
  display_paint();
  sched_yield();
}

void display_paint() {
  // Nothing is drawn before a renderer exists, or while nothing is shown, for example after a lost
  // device with video on screen.
  if (state.renderer == nullptr || state.shown_texture == nullptr) {
    return;
  }
  WindowSize output;
  WindowSize picture;
  SDL_GetRendererOutputSize(state.renderer, &output.width, &output.height);
  SDL_QueryTexture(state.shown_texture, nullptr, nullptr, &picture.width, &picture.height);
  const WindowRect area = display_picture_rect(output, picture, state.settings.keep_aspect);
  // When the picture fills the output the copy covers every pixel, so the clear is skipped.
  if (area != WindowRect{0, 0, output.width, output.height}) {
    // The bars around the picture are black.
    SDL_SetRenderDrawColor(state.renderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_RenderClear(state.renderer);
  }
  const SDL_Rect destination{area.x, area.y, area.width, area.height};
  SDL_RenderCopy(state.renderer, state.shown_texture, nullptr, &destination);
  SDL_RenderPresent(state.renderer);
}

void display_close() {
  // Every failure after window creation releases the window, so a window means display_open
  // succeeded. The screen saver and the video subsystem are then restored once for that open.
  const bool was_open = state.window != nullptr;
  release_display();
  if (was_open) {
    SDL_EnableScreenSaver();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
}

void display_pump_events() {
  SDL_Event event;
  while (state.window != nullptr && SDL_PollEvent(&event)) {
    display_window_proc(event);
  }
}

void display_make_fullscreen_topmost() {
  if (state.window == nullptr) {
    return;
  }
  SDL_SetWindowAlwaysOnTop(state.window, SDL_TRUE);
  const WindowSize screen = desktop_size();
  SDL_SetWindowPosition(state.window, 0, 0);
  SDL_SetWindowSize(state.window, screen.width, screen.height);
}

void display_hide_cursor() {
  if (state.window == nullptr) {
    return;
  }
  SDL_ShowCursor(SDL_DISABLE);
  SDL_WarpMouseGlobal(0, 0);
  SDL_WarpMouseGlobal(1, 1);
}

int display_present_frame(const uint8_t* bgrx, int32_t width, int32_t height, int32_t stride_bytes) {
  if (state.renderer == nullptr || bgrx == nullptr || width <= 0 || height <= 0 ||
      stride_bytes < static_cast<int64_t>(width) * 4) {
    return 0;
  }
  if (state.video_texture == nullptr || state.video_size != WindowSize{width, height}) {
    if (state.video_texture != nullptr) {
      // shown_texture must not keep pointing at the texture about to be destroyed.
      if (state.shown_texture == state.video_texture) {
        state.shown_texture = nullptr;
      }
      SDL_DestroyTexture(state.video_texture);
    }
    state.video_texture = create_texture(width, height);
    // A failed create leaves video_size empty, so the next frame tries again. In this call
    // fill_texture sees null and 0 is returned.
    state.video_size = state.video_texture != nullptr ? WindowSize{width, height} : WindowSize{};
  }
  if (!fill_texture(state.video_texture, bgrx, width, height, stride_bytes)) {
    return 0;
  }
  // Unlike display_update, no events are pumped and the processor is not yielded.
  state.shown_texture = state.video_texture;
  display_paint();
  return 1;
}
