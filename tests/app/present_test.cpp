// show_present on SDL's dummy video driver: the whole framebuffer reaches
// the window.
#include "app/present.h"
#include "canvas/canvas.h"
#include "display/display.h"
#include "display/display_sdl.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

TEST(CanvasPresent, ShowsTheWholeFramebuffer) {
  // The dummy driver lets display_open succeed without a real screen; it has to be set before the
  // display opens.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  ASSERT_EQ(display_open("tuk", WIDTH, WINDOW_HEIGHT), 1) << display_open_error();
  canvas_screen_init();
  // Counts the window canvas, WINDOW_HEIGHT rows of WIDTH, which is what show_present sends.
  const auto count = static_cast<std::size_t>(WIDTH) * WINDOW_HEIGHT;
  for (std::size_t i = 0; i < count; ++i) {
    window_canvas.pixels[i] = static_cast<uint32_t>(i * 0x9E3779B9u);
  }

  show_present();

  std::vector<uint32_t> shown(count);
  // Reads the whole renderer back as ARGB8888, WIDTH * 4 bytes per row.
  ASSERT_EQ(SDL_RenderReadPixels(SDL_GetRenderer(display_sdl_window()), nullptr, SDL_PIXELFORMAT_ARGB8888, shown.data(),
                                 WIDTH * 4),
            0)
      << SDL_GetError();
  for (std::size_t i = 0; i < count; ++i) {
    // Only the RGB bytes are compared; the top byte is left out of the check.
    ASSERT_EQ(shown[i] & 0xFFFFFF, window_canvas.pixels[i] & 0xFFFFFF) << "pixel " << i;
  }
  display_close();
  canvas_screen_free();
}

// Nothing to show it on: the frame is dropped, the canvas stays as drawn and
// no window appears.
TEST(CanvasPresent, WithoutADisplayTheFrameIsDropped) {
  // Precondition: no window is open, so show_present has nowhere to send the frame.
  ASSERT_EQ(display_sdl_window(), nullptr);
  canvas_screen_init();
  const auto count = static_cast<std::size_t>(WIDTH) * WINDOW_HEIGHT;
  for (std::size_t i = 0; i < count; ++i) {
    window_canvas.pixels[i] = static_cast<uint32_t>(i * 0x9E3779B9u);
  }

  show_present();

  EXPECT_EQ(display_sdl_window(), nullptr);
  for (std::size_t i = 0; i < count; ++i) {
    // Compared in full, top byte included, so show_present changed no pixel of the canvas.
    ASSERT_EQ(window_canvas.pixels[i], static_cast<uint32_t>(i * 0x9E3779B9u)) << "pixel " << i;
  }
  canvas_screen_free();
}

}  // namespace
