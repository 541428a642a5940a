// Small X11 requests the window tests need and xdotool cannot give:
//   x11_tool close WINDOW   asks the window to close (WM_DELETE_WINDOW), as a
//                           window manager's close button does
//   x11_tool root RRGGBB    paints the screen background in the nearest colour
//                           the screen has and prints that as `colour` would
//   x11_tool colour X Y W H prints the colour of that screen area as RRGGBB
//                           (each channel's bits at the top of its byte) when
//                           every pixel has the same, else "mixed"
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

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

// A channel of a pixel, its bits moved to the top of a byte.
unsigned channel(unsigned long pixel, unsigned long mask) {
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  return static_cast<unsigned>(((pixel & mask) >> shift) << (8 - bits)) & 0xFF;
}

void print_pixel(Display* display, unsigned long pixel) {
  const Visual* visual = DefaultVisual(display, DefaultScreen(display));
  std::printf("%02X%02X%02X\n", channel(pixel, visual->red_mask), channel(pixel, visual->green_mask),
              channel(pixel, visual->blue_mask));
}

int paint_root(Display* display, const char* rgb) {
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
  print_pixel(display, colour.pixel);
  return 0;
}

int print_colour(Display* display, int x, int y, int width, int height) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, width, height, AllPlanes, ZPixmap);
  if (image == nullptr) {
    std::fprintf(stderr, "x11_tool: cannot read the screen\n");
    return 1;
  }
  const unsigned long first = XGetPixel(image, 0, 0);
  bool uniform = true;
  for (int row = 0; row < height && uniform; ++row) {
    for (int column = 0; column < width && uniform; ++column) {
      uniform = XGetPixel(image, column, row) == first;
    }
  }
  if (uniform) {
    print_pixel(display, first);
  } else {
    std::printf("mixed\n");
  }
  XDestroyImage(image);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::unique_ptr<Display, decltype(&XCloseDisplay)> connection(XOpenDisplay(nullptr), XCloseDisplay);
  Display* display = connection.get();
  if (display == nullptr) {
    std::fprintf(stderr, "x11_tool: no X display\n");
    return 1;
  }
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "close" && argc == 3) {
    return close_window(display, std::strtoul(argv[2], nullptr, 0));
  }
  if (command == "root" && argc == 3) {
    return paint_root(display, argv[2]);
  }
  if (command == "colour" && argc == 6) {
    return print_colour(display, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
  }
  std::fprintf(stderr, "usage: x11_tool close WINDOW | root RRGGBB | colour X Y WIDTH HEIGHT\n");
  return 2;
}
