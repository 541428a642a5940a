#include "display/window_frame.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <vector>

namespace {

// Long enough for a window manager on a loaded machine; only spent when one
// advertises frame extents and then never sets them.
constexpr Uint32 FRAME_WAIT_MS = 2000;
constexpr Uint32 FRAME_POLL_MS = 10;

// A property of 32-bit items (read as longs, as Xlib hands them out); empty
// when it is unset or of another type.
std::vector<long> read_property(Display* x, Window window, const char* name, Atom type) {
  Atom actual_type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  const Atom property = XInternAtom(x, name, False);
  if (XGetWindowProperty(x, window, property, 0, 1024, False, type, &actual_type, &format, &count, &remaining, &data) !=
      Success) {
    return {};
  }
  std::vector<long> values;
  if (data != nullptr && actual_type == type && format == 32) {
    const auto* items = reinterpret_cast<const long*>(data);
    values.assign(items, items + count);
  }
  if (data != nullptr) {
    XFree(data);
  }
  return values;
}

// A running window manager that sets frame extents: its check window names
// itself, and it lists the extents among what it supports. The list alone may
// be left over from one that has gone.
bool window_manager_sets_frame_extents(Display* x) {
  const Window root = DefaultRootWindow(x);
  const std::vector<long> check = read_property(x, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  if (check.size() != 1 ||
      read_property(x, static_cast<Window>(check[0]), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW) != check) {
    return false;
  }
  const std::vector<long> supported = read_property(x, root, "_NET_SUPPORTED", XA_ATOM);
  const auto extents = static_cast<long>(XInternAtom(x, "_NET_FRAME_EXTENTS", False));
  return std::find(supported.begin(), supported.end(), extents) != supported.end();
}

std::optional<WindowBorders> frame_extents(Display* x, Window window) {
  // Left, right, top, bottom.
  const std::vector<long> extents = read_property(x, window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
  if (extents.size() != 4) {
    return std::nullopt;
  }
  return WindowBorders{static_cast<int32_t>(extents[2]), static_cast<int32_t>(extents[0]),
                       static_cast<int32_t>(extents[3]), static_cast<int32_t>(extents[1])};
}

// Polls until `done` holds or the wait is over.
template <typename Check>
bool wait_for(Check done) {
  for (Uint32 waited = 0; waited < FRAME_WAIT_MS; waited += FRAME_POLL_MS) {
    if (done()) {
      return true;
    }
    SDL_Delay(FRAME_POLL_MS);
  }
  return false;
}

std::optional<WindowBorders> x11_frame(SDL_Window* window, Display* x, Window x_window) {
  if (!window_manager_sets_frame_extents(x)) {
    return WindowBorders{};  // nothing frames the window
  }
  std::optional<WindowBorders> framed;
  if (!wait_for([&] { return (framed = frame_extents(x, x_window)).has_value(); })) {
    return std::nullopt;
  }
  // SDL places a window by its client area only once its own event handling
  // has read the same extents.
  wait_for([&] {
    SDL_PumpEvents();
    WindowBorders known;
    SDL_GetWindowBordersSize(window, &known.top, &known.left, &known.bottom, &known.right);
    return known == *framed;
  });
  return framed;
}

std::optional<WindowBorders> x11_unframe(SDL_Window* window, Display* x, Window x_window) {
  if (!window_manager_sets_frame_extents(x)) {
    SDL_SetWindowBordered(window, SDL_FALSE);
    return WindowBorders{};  // nothing frames the window
  }
  std::optional<WindowBorders> framed;
  wait_for([&] { return (framed = frame_extents(x, x_window)).has_value(); });
  SDL_SetWindowBordered(window, SDL_FALSE);
  // Framed anew without decorations once its extents have changed.
  wait_for([&] {
    const std::optional<WindowBorders> now = frame_extents(x, x_window);
    return now && (!framed || *now != *framed);
  });
  return framed;
}

struct X11Window {
  Display* display = nullptr;
  Window window = 0;
};

std::optional<X11Window> x11_window(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return std::nullopt;
  }
  return X11Window{info.info.x11.display, info.info.x11.window};
}

// The frame as SDL reports it, where the platform says.
std::optional<WindowBorders> reported_borders(SDL_Window* window) {
  WindowBorders borders;
  if (SDL_GetWindowBordersSize(window, &borders.top, &borders.left, &borders.bottom, &borders.right) != 0) {
    return std::nullopt;
  }
  return borders;
}

}  // namespace

std::optional<WindowBorders> display_frame(SDL_Window* window) {
  if (const std::optional<X11Window> x = x11_window(window)) {
    return x11_frame(window, x->display, x->window);
  }
  return reported_borders(window);
}

std::optional<WindowBorders> display_unframe(SDL_Window* window) {
  if (const std::optional<X11Window> x = x11_window(window)) {
    return x11_unframe(window, x->display, x->window);
  }
  const std::optional<WindowBorders> borders = reported_borders(window);
  SDL_SetWindowBordered(window, SDL_FALSE);
  return borders;
}
