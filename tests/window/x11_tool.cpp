// Small X11 requests the window tests need and xdotool cannot give:
//   x11_tool close WINDOW   asks the window to close (WM_DELETE_WINDOW), as a
//                           window manager's close button does
//   x11_tool root RRGGBB    paints the screen background in the nearest colour
//                           the screen has and prints that as `colour` would
//   x11_tool colour X Y W H prints the colour of that screen area as RRGGBB
//                           (each channel's bits at the top of its byte) when
//                           every pixel has the same, else "mixed"
//   x11_tool find NAME      prints the id of a top-level window named NAME,
//                           whatever the encoding of its name (xdotool
//                           cannot read the UTF8_STRING names SDL's message
//                           boxes carry); nothing, and status 1, when none is
//   x11_tool configures WINDOW
//                           prints "ready" once it listens, then each change
//                           of the window's place or size as "X,Y WIDTHxHEIGHT"
//                           (relative to its parent: the screen without a
//                           window manager) until it is ended
#include "tests/support/x11_screen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int close_window(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  return 0;
}

void print_rgb(uint32_t rgb) { std::printf("%06X\n", rgb); }

int paint_root(const X11Screen& screen, const char* rgb) {
  Display* display = screen.x11();
  XColor colour{};
  const std::string name = std::string("#") + rgb;
  const Colormap colormap = DefaultColormap(display, DefaultScreen(display));
  if (XParseColor(display, colormap, name.c_str(), &colour) == 0 || XAllocColor(display, colormap, &colour) == 0) {
    std::fprintf(stderr, "x11_tool: cannot use the colour %s\n", rgb);
    return 1;
  }
  const Window root = DefaultRootWindow(display);
  XSetWindowBackground(display, root, colour.pixel);
  XClearWindow(display, root);
  XSync(display, False);
  print_rgb(screen.rgb(colour.pixel));
  return 0;
}

int print_colour(const X11Screen& screen, int x, int y, int width, int height) {
  const std::vector<uint32_t> pixels = screen.read(x, y, width, height);
  if (pixels.empty()) {
    std::fprintf(stderr, "x11_tool: cannot read the screen\n");
    return 1;
  }
  if (std::all_of(pixels.begin(), pixels.end(), [&](uint32_t p) { return p == pixels.front(); })) {
    print_rgb(pixels.front());
  } else {
    std::printf("mixed\n");
  }
  return 0;
}

int find_window(Display* display, const std::string& name) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
    return 1;
  }
  int status = 1;
  for (unsigned int i = 0; i < count && status != 0; ++i) {
    XTextProperty property{};
    if (XGetWMName(display, children[i], &property) != 0 && property.value != nullptr) {
      if (std::string(reinterpret_cast<const char*>(property.value), property.nitems) == name) {
        std::printf("%lu\n", children[i]);
        status = 0;
      }
      XFree(property.value);
    }
  }
  XFree(children);
  return status;
}

[[noreturn]] void print_configures(Display* display, Window window) {
  XSelectInput(display, window, StructureNotifyMask);
  XSync(display, False);
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) {
    XEvent event{};
    XNextEvent(display, &event);
    if (event.type == ConfigureNotify) {
      const XConfigureEvent& c = event.xconfigure;
      std::printf("%d,%d %dx%d\n", c.x, c.y, c.width, c.height);
      std::fflush(stdout);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const X11Screen screen;
  Display* display = screen.x11();
  if (display == nullptr) {
    std::fprintf(stderr, "x11_tool: no X display\n");
    return 1;
  }
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "close" && argc == 3) {
    return close_window(display, std::strtoul(argv[2], nullptr, 0));
  }
  if (command == "root" && argc == 3) {
    return paint_root(screen, argv[2]);
  }
  if (command == "colour" && argc == 6) {
    return print_colour(screen, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
  }
  if (command == "find" && argc == 3) {
    return find_window(display, argv[2]);
  }
  if (command == "configures" && argc == 3) {
    print_configures(display, std::strtoul(argv[2], nullptr, 0));
  }
  std::fprintf(
      stderr, "usage: x11_tool close WINDOW | root RRGGBB | colour X Y WIDTH HEIGHT | find NAME | configures WINDOW\n");
  return 2;
}
