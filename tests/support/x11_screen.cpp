/*
 * Wraps one Xlib connection, opened at construction and closed at destruction, and answers size
 * and depth queries for the default screen. read copies a root-window area with XGetImage and
 * turns each pixel into 0xRRGGBB through the default visual's masks; rgb and pixel use the same
 * conversion. Every query except open uses the connection unchecked, so callers check open first.
 */
#include "tests/support/x11_screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>

namespace {

// A channel of a pixel, its bits moved to the top of a byte.
uint32_t channel(unsigned long pixel, unsigned long mask) {
  // Moves the masked bits down to bit 0, then up until the field's top bit is bit 7. For example,
  // the 5-bit red mask 0xF800 on pixel 0xF800 gives 0x1F << 3 = 0xF8.
  return static_cast<uint32_t>(((pixel & mask) >> std::countr_zero(mask)) << (8 - std::popcount(mask))) & 0xFF;
}

}  // namespace

X11Screen::X11Screen() : display_(XOpenDisplay(nullptr)) {}

X11Screen::~X11Screen() {
  if (display_ != nullptr) {
    XCloseDisplay(display_);
  }
}

int X11Screen::width() const { return DisplayWidth(display_, DefaultScreen(display_)); }
int X11Screen::height() const { return DisplayHeight(display_, DefaultScreen(display_)); }
int X11Screen::depth() const { return DefaultDepth(display_, DefaultScreen(display_)); }

uint32_t X11Screen::rgb(unsigned long pixel) const {
  const Visual* visual = DefaultVisual(display_, DefaultScreen(display_));
  return channel(pixel, visual->red_mask) << 16 | channel(pixel, visual->green_mask) << 8 |
         channel(pixel, visual->blue_mask);
}

std::vector<uint32_t> X11Screen::read(int x, int y, int width, int height) const {
  std::vector<uint32_t> pixels;
  XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image == nullptr) {
    return pixels;
  }
  // Row-major: pixel (column, row) ends up at index row * width + column.
  pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      pixels.push_back(rgb(XGetPixel(image, column, row)));
    }
  }
  XDestroyImage(image);
  return pixels;
}

uint32_t X11Screen::pixel(int x, int y) const {
  // A 1 x 1 read. Returning 0 on failure means a failed read looks the same as a black pixel.
  const std::vector<uint32_t> one = read(x, y, 1, 1);
  return one.empty() ? 0 : one.front();
}
