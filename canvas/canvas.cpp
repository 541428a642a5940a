/*
 * Creates, frees and fills heap canvases, and sets up the screen: one zeroed framebuffer of width
 * by window height, with window_canvas viewing all of it and screen_canvas viewing the render area
 * below the top letterbox bar. canvas_screen_init must run before anything draws into either
 * screen global or uses pixel_white and pixel_black. canvas_screen_free drops the block and nulls
 * both views but leaves their sizes.
 */
#include "canvas/canvas.h"

#include "platform/message_box.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>

Canvas window_canvas;
Canvas screen_canvas;
uint32_t pixel_white = 0;
uint32_t pixel_black = 0;

namespace {

// Blocks behind the screen globals; the globals are views into them.
std::unique_ptr<uint32_t[]> framebuffer_block;

}  // namespace

Canvas canvas_create(int32_t width, int32_t height) {
  if (width < 0 || height < 0) {
    return {};
  }
  // Multiplied in size_t so two large int32 sides cannot overflow, and the check below keeps the
  // byte count from wrapping as well.
  const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (count == 0) {
    return {width, height, nullptr, 0};
  }
  if (count > SIZE_MAX / sizeof(uint32_t)) {
    return {};
  }
  auto* pixels = static_cast<uint32_t*>(std::malloc(count * sizeof(uint32_t)));
  if (pixels == nullptr) {
    return {};
  }
  return {width, height, pixels, 0};
}

void canvas_release(Canvas& canvas) {
  std::free(canvas.pixels);
  // Resetting the record makes a second release free a null pointer, which does nothing.
  canvas = Canvas{};
}

void canvas_fill(Canvas& canvas, uint32_t pixel) {
  if (canvas.pixels == nullptr || canvas.width <= 0 || canvas.height <= 0) {
    return;
  }
  std::fill_n(canvas.pixels, static_cast<std::size_t>(canvas.width) * static_cast<std::size_t>(canvas.height), pixel);
}

void canvas_hline(Canvas& canvas, int32_t x0, int32_t y, int32_t x1, uint32_t pixel) {
  // An empty or reversed span writes nothing.
  if (x1 <= x0) {
    return;
  }
  // The C library's wide-character fill stores a whole vector register a
  // step (and its size picks the best way); a plain loop stores 16 bytes.
  static_assert(sizeof(wchar_t) == sizeof(uint32_t));
  std::wmemset(reinterpret_cast<wchar_t*>(canvas.pixels + static_cast<int64_t>(y) * WIDTH + x0),
               static_cast<wchar_t>(pixel), static_cast<std::size_t>(x1 - x0));
}

void canvas_screen_init() { canvas_screen_init_geometry(WIDTH, HEIGHT, WINDOW_HEIGHT); }

void canvas_screen_init_geometry(int32_t width, int32_t height, int32_t window_height) {
  // Returns with the globals untouched, so the screen canvases keep their earlier sizes and
  // blocks.
  if (width == 0 || height == 0) {
    platform_message_box("huff", "aaaaaaaaaaaaaaargg...  HUSK:    \nint  WIDTH = 320, HEIGHT = 240;");
    return;
  }
  const auto frame_pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(window_height);

  screen_canvas.width = width;
  screen_canvas.height = height;
  window_canvas.width = width;
  window_canvas.height = window_height;

  framebuffer_block = std::make_unique<uint32_t[]>(frame_pixels);  // zeroed, bars included
  window_canvas.pixels = framebuffer_block.get();
  // The render area starts canvas_letterbox_rows rows down: a 240-row area in a 384-row window
  // starts 72 rows, or 72 * width pixels, into the block.
  screen_canvas.pixels =
      framebuffer_block.get() + static_cast<std::size_t>(canvas_letterbox_rows(height, window_height)) * width;

  pixel_white = 0xFFFFFFFFu;
  pixel_black = 0xFF000000u;
}

void canvas_screen_free() {
  framebuffer_block.reset();
  window_canvas.pixels = nullptr;
  screen_canvas.pixels = nullptr;
}

void canvas_screen_clear() {
  std::memset(screen_canvas.pixels, 0,
              static_cast<std::size_t>(screen_canvas.width) * static_cast<std::size_t>(screen_canvas.height) *
                  sizeof(uint32_t));
}

Canvas* canvas_screen_get() { return &screen_canvas; }

// Truncates: a width of 512 times 0.999 is 511.488, which gives 511.
int32_t canvas_scale_x(float f) { return static_cast<int32_t>(static_cast<float>(screen_canvas.width) * f); }

int32_t canvas_scale_y(float f) { return static_cast<int32_t>(static_cast<float>(screen_canvas.height) * f); }
