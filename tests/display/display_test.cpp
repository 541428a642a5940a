// The display on SDL's dummy video driver: a real window record and software
// renderer without any screen, so it runs wherever the unit tests run.
#include "display/display.h"
#include "display/display_sdl.h"
#include "display/window_rules.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The framebuffer size passed to display_open; at zoom 1 the window is this size, centred on the
// 1024 x 768 desktop as (1024 - 512) / 2 = 256 and (768 - 384) / 2 = 192, which gives OPENING.
constexpr int32_t FRAME_WIDTH = 512;
constexpr int32_t FRAME_HEIGHT = 384;

// The dummy driver's desktop is 1024 x 768.
constexpr WindowRect OPENING{256, 192, 512, 384};

// Reads position and size back from SDL, so tests compare what the window really became, not what
// was asked for.
WindowRect window_rect() {
  WindowRect rect;
  SDL_GetWindowPosition(display_sdl_window(), &rect.x, &rect.y);
  SDL_GetWindowSize(display_sdl_window(), &rect.width, &rect.height);
  return rect;
}

// What the window shows, as 0xRRGGBB.
std::vector<uint32_t> shown_pixels() {
  const WindowRect rect = window_rect();
  // Sized from the current window, so after a zoom it reads the whole enlarged window.
  std::vector<uint32_t> pixels(static_cast<std::size_t>(rect.width) * rect.height);
  SDL_Renderer* renderer = SDL_GetRenderer(display_sdl_window());
  // Pitch is the window width times 4 bytes per ARGB8888 pixel; a null rect reads the whole render
  // target.
  EXPECT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), rect.width * 4), 0)
      << SDL_GetError();
  for (uint32_t& p : pixels) {
    // Alpha is masked off so comparisons see colour only; pattern varies alpha on purpose, and
    // colours_of masks the expected side the same way.
    p &= 0xFFFFFF;
  }
  return pixels;
}

// SDL_PushEvent takes a non-const pointer, hence the copy. Pumping right away makes the event's
// effect visible before the next check. A failed ASSERT here returns only from this helper.
void send(const SDL_Event& event) {
  SDL_Event copy = event;
  ASSERT_EQ(SDL_PushEvent(&copy), 1) << SDL_GetError();
  display_pump_events();
}

SDL_Event key_down(SDL_Keycode key, Uint16 modifiers = KMOD_NONE) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  // Tagged with the display's window ID, as a key press on that window would be.
  event.key.windowID = SDL_GetWindowID(display_sdl_window());
  event.key.keysym.sym = key;
  event.key.keysym.mod = modifiers;
  return event;
}

class DisplayTest : public testing::Test {
 protected:
  // The threadsafe style starts the death-test child as a fresh run of the test binary instead of
  // a bare fork of this process.
  static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  void SetUp() override {
    // Must be set before display_open so SDL picks the dummy driver; every test opens its own
    // display and TearDown closes it.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(display_open("tuk", FRAME_WIDTH, FRAME_HEIGHT), 1) << display_open_error();
  }
  void TearDown() override { display_close(); }

  // A frame whose every pixel differs from its neighbours, alpha bytes varied.
  static std::vector<uint32_t> pattern(uint32_t seed) {
    std::vector<uint32_t> pixels(static_cast<std::size_t>(FRAME_WIDTH) * FRAME_HEIGHT);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      // Multiplying the index by a large odd constant makes neighbours differ in every byte, alpha
      // included, so a shifted, swapped or dropped pixel shows up.
      pixels[i] = static_cast<uint32_t>(i * 2654435761u + seed);
    }
    return pixels;
  }
  // Takes its argument by value and masks alpha, matching what shown_pixels returns.
  static std::vector<uint32_t> colours_of(std::vector<uint32_t> pixels) {
    for (uint32_t& p : pixels) {
      p &= 0xFFFFFF;
    }
    return pixels;
  }
};

// (The dummy driver keeps no frame state; the X11 tests check the border.)
TEST_F(DisplayTest, OpensAWindowTitledTukCentredOnTheScreen) {
  SDL_Window* window = display_sdl_window();
  ASSERT_NE(window, nullptr);
  EXPECT_STREQ(SDL_GetWindowTitle(window), "tuk");
  EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN);
  EXPECT_EQ(window_rect(), OPENING);
  // The screen saver stays off while the display is open; closing turns it back on.
  EXPECT_FALSE(SDL_IsScreenSaverEnabled());
}

TEST_F(DisplayTest, UpdateShowsTheFrame) {
  const std::vector<uint32_t> first = pattern(1);
  ASSERT_EQ(display_update(first.data()), 1);
  EXPECT_EQ(shown_pixels(), colours_of(first));

  const std::vector<uint32_t> second = pattern(77);
  // A second, different frame proves the texture is refreshed rather than left showing the first.
  ASSERT_EQ(display_update(second.data()), 1);
  EXPECT_EQ(shown_pixels(), colours_of(second));
}

TEST_F(DisplayTest, VideoFramesOfAnySizeAreStretchedToTheWholeWindow) {
  // 4 x 2 colour blocks in rows with 8 bytes of padding each.
  constexpr int32_t WIDTH_4 = 4;
  constexpr int32_t HEIGHT_2 = 2;
  // 4 * 4 + 8 = 24 bytes per row, 6 uint32 of which 2 are padding; the padding holds 0xDEADBEEF,
  // so reading rows at the wrong stride shows up as wrong colours.
  constexpr int32_t STRIDE = WIDTH_4 * 4 + 8;
  const uint32_t colours[HEIGHT_2][WIDTH_4] = {{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF},
                                               {0x123456, 0x808080, 0x000000, 0xFEDCBA}};
  std::vector<uint32_t> frame(STRIDE / 4 * HEIGHT_2, 0xDEADBEEF);
  for (int y = 0; y < HEIGHT_2; ++y) {
    for (int x = 0; x < WIDTH_4; ++x) {
      // Row y starts at y * 24 / 4 = 6y words; the top byte is set opaque.
      frame[y * STRIDE / 4 + x] = 0xFF000000 | colours[y][x];
    }
  }
  ASSERT_EQ(display_present_frame(reinterpret_cast<const uint8_t*>(frame.data()), WIDTH_4, HEIGHT_2, STRIDE), 1);

  const std::vector<uint32_t> shown = shown_pixels();
  // Each source pixel becomes a 512 / 4 = 128 by 384 / 2 = 192 block.
  const int block_width = OPENING.width / WIDTH_4;
  const int block_height = OPENING.height / HEIGHT_2;
  for (int y = 0; y < HEIGHT_2; ++y) {
    for (int x = 0; x < WIDTH_4; ++x) {
      // Every pixel of the block, away from the edges where scalers may blend.
      for (int py = y * block_height + 2; py < (y + 1) * block_height - 2; ++py) {
        for (int px = x * block_width + 2; px < (x + 1) * block_width - 2; ++px) {
          // ASSERT stops at the first wrong pixel instead of reporting thousands.
          ASSERT_EQ(shown[py * OPENING.width + px], colours[y][x]) << "block " << x << "," << y;
        }
      }
    }
  }

  // The next frame of another size replaces the texture; the framebuffer
  // comes back with the next update.
  const uint32_t grey = 0xFF404040;
  // A 1 x 1 frame of another size; it must fill the whole window grey.
  ASSERT_EQ(display_present_frame(reinterpret_cast<const uint8_t*>(&grey), 1, 1, 4), 1);
  EXPECT_EQ(shown_pixels(), std::vector<uint32_t>(OPENING.width * OPENING.height, 0x404040));
  const std::vector<uint32_t> framebuffer = pattern(5);
  // The framebuffer update must come back at its own size after the video frame.
  ASSERT_EQ(display_update(framebuffer.data()), 1);
  EXPECT_EQ(shown_pixels(), colours_of(framebuffer));
}

TEST_F(DisplayTest, RejectsVideoFramesItCannotRead) {
  const uint32_t pixel = 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(&pixel);
  // Null data and zero width or height are refused with 0.
  EXPECT_EQ(display_present_frame(nullptr, 1, 1, 4), 0);
  EXPECT_EQ(display_present_frame(bytes, 0, 1, 4), 0);
  EXPECT_EQ(display_present_frame(bytes, 1, 0, 4), 0);
  // Two 4-byte pixels need 8 bytes per row, more than the 4-byte stride.
  EXPECT_EQ(display_present_frame(bytes, 2, 1, 4), 0);  // rows shorter than the width
}

TEST_F(DisplayTest, ALostDeviceGetsItsTextureBack) {
  SDL_Event reset{};
  reset.type = SDL_RENDER_DEVICE_RESET;
  // After a device reset the next update must still show the frame, so the texture has to be made
  // again.
  send(reset);
  const std::vector<uint32_t> frame = pattern(9);
  ASSERT_EQ(display_update(frame.data()), 1);
  EXPECT_EQ(shown_pixels(), colours_of(frame));
}

TEST_F(DisplayTest, ZoomKeysResizeAndCentreTheWindow) {
  // Alt+2 gives 1024 x 768, exactly the desktop; Alt+4 gives 2048 x 1536, centred at (1024 - 2048)
  // / 2 = -512.
  send(key_down(SDLK_2, KMOD_LALT));
  EXPECT_EQ(window_rect(), (WindowRect{0, 0, 1024, 768}));
  send(key_down(SDLK_4, KMOD_LALT));
  EXPECT_EQ(window_rect(), (WindowRect{-512, -384, 2048, 1536}));
  // The picture is stretched to the zoomed window.
  const std::vector<uint32_t> white(static_cast<std::size_t>(FRAME_WIDTH) * FRAME_HEIGHT, 0xFFFFFFFF);
  ASSERT_EQ(display_update(white.data()), 1);
  // The 512 x 384 white frame is stretched to every pixel of the 2048 x 1536 window.
  EXPECT_EQ(shown_pixels(), std::vector<uint32_t>(2048 * 1536, 0xFFFFFF));
  send(key_down(SDLK_1, KMOD_LALT));
  EXPECT_EQ(window_rect(), OPENING);
}

TEST_F(DisplayTest, OtherKeysDoNothing) {
  // Plain 2 is included: zoom keys need Alt.
  for (SDL_Keycode key : {SDLK_q, SDLK_2, SDLK_RETURN, SDLK_SPACE, SDLK_F4}) {
    send(key_down(key));
  }
  // Alt+3 is not a zoom key and Ctrl is not Alt; the window stays put and open.
  send(key_down(SDLK_3, KMOD_LALT));
  send(key_down(SDLK_2, KMOD_LCTRL));
  EXPECT_EQ(window_rect(), OPENING);
  EXPECT_NE(display_sdl_window(), nullptr);
}

TEST_F(DisplayTest, EscapeEndsTheProcessWithStatusZero) {
  // An empty pattern accepts any output; only the exit code 0 matters.
  EXPECT_EXIT(send(key_down(SDLK_ESCAPE)), testing::ExitedWithCode(0), "");
}

TEST_F(DisplayTest, CloseRequestsEndTheProcessWithStatusZero) {
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  close.window.windowID = SDL_GetWindowID(display_sdl_window());
  // Each EXPECT_EXIT runs in its own child, so the SDL_QUIT check still runs after the window
  // close ends its child.
  EXPECT_EXIT(send(close), testing::ExitedWithCode(0), "");

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  EXPECT_EXIT(send(quit), testing::ExitedWithCode(0), "");
}

TEST_F(DisplayTest, TheEventPumpAloneStillEndsOnEscape) {
  // While the closing video plays only the pump runs; Escape still ends it.
  const uint32_t pixel = 0xFF102030;
  // Presenting a video frame stands for the closing video, during which only the pump runs.
  ASSERT_EQ(display_present_frame(reinterpret_cast<const uint8_t*>(&pixel), 1, 1, 4), 1);
  EXPECT_EXIT(send(key_down(SDLK_ESCAPE)), testing::ExitedWithCode(0), "");
}

TEST_F(DisplayTest, FullScreenTopmostCoversTheDesktop) {
  display_make_fullscreen_topmost();
  EXPECT_EQ(window_rect(), (WindowRect{0, 0, 1024, 768}));
  // Zoom still works from the opening size.
  send(key_down(SDLK_1, KMOD_LALT));
  EXPECT_EQ(window_rect(), OPENING);
}

TEST_F(DisplayTest, HideCursorHidesIt) {
  display_hide_cursor();
  // SDL_QUERY reports the cursor state without changing it.
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
}

TEST_F(DisplayTest, CloseReleasesTheWindowAndTurnsTheScreenSaverBackOn) {
  // TearDown calls display_close again afterwards, so a second close must do nothing harmful.
  display_close();
  EXPECT_EQ(display_sdl_window(), nullptr);
  EXPECT_TRUE(SDL_IsScreenSaverEnabled());
  const std::vector<uint32_t> frame = pattern(3);
  // With no window, update refuses with 0.
  EXPECT_EQ(display_update(frame.data()), 0);
}

// No X11 server, and a runtime directory without a Wayland socket.
class DisplayOpenFailure : public testing::Test {
 protected:
  void SetUp() override {
    // Each variable that can steer SDL to a video server is saved if set, then cleared.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR"}) {
      if (const char* value = std::getenv(name)) {
        saved_.emplace_back(name, value);
      }
      unsetenv(name);
    }
    // Points the runtime directory at an empty temporary directory, so no Wayland socket can be
    // found there.
    setenv("XDG_RUNTIME_DIR", testing::TempDir().c_str(), 1);
  }
  void TearDown() override {
    // SDL_VIDEODRIVER and XDG_RUNTIME_DIR are cleared first, since a test may have set them; only
    // variables that were set before are restored.
    display_close();
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("XDG_RUNTIME_DIR");
    for (const auto& [name, value] : saved_) {
      setenv(name.c_str(), value.c_str(), 1);
    }
  }

 private:
  // Name and value of each variable that was set before SetUp cleared it.
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(DisplayOpenFailure, NoServerMeansNoDisplayAndAReason) {
  EXPECT_EQ(display_open("tuk", FRAME_WIDTH, FRAME_HEIGHT), 0);
  // A failed open leaves a non-empty reason and no window.
  EXPECT_STRNE(display_open_error(), "");
  EXPECT_EQ(display_sdl_window(), nullptr);
}

TEST_F(DisplayOpenFailure, AFallbackDriverCountsWhenAskedForByName) {
  // Named explicitly, the dummy driver counts even with no server, unlike when SDL falls back to
  // it.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  EXPECT_EQ(display_open("tuk", FRAME_WIDTH, FRAME_HEIGHT), 1) << display_open_error();
}

}  // namespace
