#pragma once

// The screen of the X server a test runs on, read back from the root window
// through a connection of our own. Colours come as 0xRRGGBB with each
// channel's bits at the top of its byte, so a 16-bit screen reads a little
// darker than the colour drawn.
#include <cstdint>
#include <vector>

// As Xlib declares it, so that this header need not bring in Xlib's macros
// (None, Bool), which collide with names in other headers.
typedef struct _XDisplay Display;

class X11Screen {
 public:
  X11Screen();
  ~X11Screen();
  X11Screen(const X11Screen&) = delete;
  X11Screen& operator=(const X11Screen&) = delete;

  bool open() const { return display_ != nullptr; }
  Display* x11() const { return display_; }
  int width() const;
  int height() const;
  int depth() const;

  // The area row by row; empty when it cannot be read.
  std::vector<uint32_t> read(int x, int y, int width, int height) const;
  std::vector<uint32_t> read() const { return read(0, 0, width(), height()); }
  // One pixel; 0 when it cannot be read.
  uint32_t pixel(int x, int y) const;
  // A pixel value of this screen's visual as 0xRRGGBB.
  uint32_t rgb(unsigned long pixel) const;

 private:
  Display* display_;
};
