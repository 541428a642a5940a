#pragma once

#include <cstdint>
#include <utility>

// Screen geometry: the render area is WIDTH x HEIGHT, centred vertically in a
// framebuffer of WIDTH x WINDOW_HEIGHT (letterbox bars when the two differ).
inline constexpr int32_t WIDTH = 512;
inline constexpr int32_t HEIGHT = 384;
inline constexpr int32_t WINDOW_HEIGHT = 384;

// An image of 0xAARRGGBB pixels, rows `width` apart, top row first. The record
// does not own its block: copies share the pointer, the creator releases it.
struct Canvas {
  int32_t width = 0;
  int32_t height = 0;
  uint32_t* pixels = nullptr;
  int32_t has_alpha = 0;
};

constexpr uint32_t canvas_pack(int32_t r, int32_t g, int32_t b, int32_t a) {
  // Each channel is cut to its low byte, never clamped.
  return (static_cast<uint32_t>(a & 0xFF) << 24) | (static_cast<uint32_t>(r & 0xFF) << 16) |
         (static_cast<uint32_t>(g & 0xFF) << 8) | static_cast<uint32_t>(b & 0xFF);
}

constexpr void canvas_unpack(uint32_t pixel, int32_t& r, int32_t& g, int32_t& b) {
  r = static_cast<int32_t>((pixel >> 16) & 0xFF);
  g = static_cast<int32_t>((pixel >> 8) & 0xFF);
  b = static_cast<int32_t>(pixel & 0xFF);
}

// A canvas of the given size with a fresh, uninitialised pixel block and
// has_alpha 0. A negative size or a failed allocation gives an empty record
// (all fields zero); a zero side gives the size and no block.
Canvas canvas_create(int32_t width, int32_t height);

// Frees the block of a canvas made by canvas_create and empties the record.
void canvas_release(Canvas& canvas);

// Owns the pixel block of one canvas; the record inside is copied freely for drawing.
class OwnedCanvas {
 public:
  constexpr OwnedCanvas() = default;
  explicit OwnedCanvas(Canvas canvas) : canvas_(canvas) {}
  OwnedCanvas(const OwnedCanvas&) = delete;
  OwnedCanvas& operator=(const OwnedCanvas&) = delete;
  OwnedCanvas(OwnedCanvas&& other) noexcept : canvas_(std::exchange(other.canvas_, Canvas{})) {}
  OwnedCanvas& operator=(OwnedCanvas&& other) noexcept {
    if (this != &other) {
      canvas_release(canvas_);
      canvas_ = std::exchange(other.canvas_, Canvas{});
    }
    return *this;
  }
  ~OwnedCanvas() { canvas_release(canvas_); }

  Canvas& get() { return canvas_; }
  const Canvas& get() const { return canvas_; }
  Canvas* operator->() { return &canvas_; }
  const Canvas* operator->() const { return &canvas_; }
  // Gives up ownership and returns the record.
  Canvas release() { return std::exchange(canvas_, Canvas{}); }

 private:
  Canvas canvas_{};
};

void canvas_fill(Canvas& canvas, uint32_t pixel);

// Stores the pixel when (x, y) lies inside the canvas; anything else is ignored.
inline void canvas_put_pixel(Canvas& canvas, int32_t x, int32_t y, uint32_t pixel) {
  if (x >= 0 && x < canvas.width && y >= 0 && y < canvas.height) {
    canvas.pixels[static_cast<int64_t>(y) * canvas.width + x] = pixel;
  }
}

// Columns x0 up to (not including) x1 of row y, with the screen's row stride
// WIDTH and no clipping: meant for canvases exactly WIDTH wide.
void canvas_hline(Canvas& canvas, int32_t x0, int32_t y, int32_t x1, uint32_t pixel);

// The screen: one framebuffer of WIDTH x WINDOW_HEIGHT pixels shared by
// window_canvas (all of it) and screen_canvas (the render area).
extern Canvas window_canvas;
extern Canvas screen_canvas;
extern uint32_t pixel_white;
extern uint32_t pixel_black;

// Rows of letterbox bar above the render area.
constexpr int32_t canvas_letterbox_rows(int32_t render_height, int32_t window_height) {
  return (window_height - render_height) / 2;
}

// Allocates the screen for WIDTH x HEIGHT in WINDOW_HEIGHT. Throws
// std::bad_alloc when memory runs out.
void canvas_screen_init();
// The same for another geometry; a zero width or height shows the "huff"
// box and allocates nothing.
void canvas_screen_init_geometry(int32_t width, int32_t height, int32_t window_height);
void canvas_screen_free();
// Sets the render area to 0; the bars are left alone.
void canvas_screen_clear();
Canvas* canvas_screen_get();

// screen_canvas's width or height times f, truncated toward zero.
int32_t canvas_scale_x(float f);
int32_t canvas_scale_y(float f);
