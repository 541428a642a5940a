// The display on a real X server (run inside with_xvfb.sh, at depth 24 and
// 16): what reaches the screen, read back from the root window.
#include "display/display.h"
#include "display/display_sdl.h"

// Before the X11 headers, whose macros (None, Bool) collide with its names.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <functional>
#include <string>
#include <vector>

namespace {

// The frame is half the screen each way: (1024 - 512) / 2 = 256 and (768 - 384) / 2 = 192 give the
// window origin below.
constexpr int32_t FRAME_WIDTH = 512;
constexpr int32_t FRAME_HEIGHT = 384;
// Centred on the 1024 x 768 screen.
constexpr int32_t WINDOW_X = 256;
constexpr int32_t WINDOW_Y = 192;

// Colours every depth shows exactly (5 bits of red and blue, 6 of green).
constexpr uint32_t BARS[] = {0xF80000, 0x00FC00, 0x0000F8, 0xF8FCF8, 0x000000, 0x808080, 0x4080C0, 0xC84410};
// Eight bars of 64 pixels each. Pixel x takes BARS[x / 64], so x = 130 gets the third colour.
constexpr int32_t BAR_WIDTH = FRAME_WIDTH / 8;

// A window's content origin in root coordinates and its size, compared as a whole by the defaulted
// operator==.
struct WindowGeometry {
  int x = 0;
  int y = 0;
  unsigned width = 0;
  unsigned height = 0;
  bool operator==(const WindowGeometry&) const = default;
};

// The screen through a connection of our own.
class Screen {
 public:
  Screen() : display_(XOpenDisplay(nullptr)) {}
  ~Screen() {
    if (display_ != nullptr) {
      XCloseDisplay(display_);
    }
  }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  bool open() const { return display_ != nullptr; }

  // The area as 0xRRGGBB, each channel's bits at the top of its byte.
  std::vector<uint32_t> read(int x, int y, int width, int height) const {
    std::vector<uint32_t> pixels;
    // When XGetImage gives no image, the result stays empty.
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, width, height, AllPlanes, ZPixmap);
    if (image == nullptr) {
      return pixels;
    }
    // Pixels are converted through the default visual's masks, so at depth 16 each channel reads
    // with its low bits zero. BARS holds only colours that come through that unchanged.
    const Visual* visual = DefaultVisual(display_, DefaultScreen(display_));
    for (int row = 0; row < height; ++row) {
      for (int column = 0; column < width; ++column) {
        const unsigned long p = XGetPixel(image, column, row);
        pixels.push_back(channel(p, visual->red_mask) << 16 | channel(p, visual->green_mask) << 8 |
                         channel(p, visual->blue_mask));
      }
    }
    XDestroyImage(image);
    return pixels;
  }

  WindowGeometry geometry(Window window) const;

  // Frame extents (left, right, top, bottom) the window manager has set on
  // the window, or none yet.
  std::vector<long> frame_extents(Window window) const;

  // Starts at -1,-1, so an answer that is never filled in cannot match a real position.
  std::pair<int, int> pointer() const {
    Window root = 0;
    Window child = 0;
    int x = -1;
    int y = -1;
    int window_x = 0;
    int window_y = 0;
    unsigned mask = 0;
    XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &x, &y, &window_x, &window_y, &mask);
    return {x, y};
  }

  Display* x11() const { return display_; }

 private:
  // The same conversion as X11Screen's helper. For example, the 6-bit green mask 0x07E0 on pixel
  // 0x07E0 gives 0x3F << 2 = 0xFC.
  static uint32_t channel(unsigned long pixel, unsigned long mask) {
    return static_cast<uint32_t>(((pixel & mask) >> std::countr_zero(mask)) << (8 - std::popcount(mask))) & 0xFF;
  }

  Display* display_;
};

WindowGeometry Screen::geometry(Window window) const {
  WindowGeometry g;
  Window root = 0;
  Window child = 0;
  int x = 0;
  int y = 0;
  unsigned border = 0;
  unsigned depth = 0;
  // XGetGeometry gives the size, but its position is relative to the parent, which a window
  // manager's frame changes. The position is therefore taken by translating the window's origin
  // into root coordinates.
  XGetGeometry(display_, window, &root, &x, &y, &g.width, &g.height, &border, &depth);
  XTranslateCoordinates(display_, window, root, 0, 0, &g.x, &g.y, &child);
  return g;
}

std::vector<long> Screen::frame_extents(Window window) const {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  std::vector<long> extents;
  // Asks for up to four CARDINALs. Xlib hands format-32 data back as an array of long, which is
  // why it is read through long*.
  if (XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_FRAME_EXTENTS", False), 0, 4, False, XA_CARDINAL,
                         &type, &format, &count, &remaining, &data) == Success &&
      data != nullptr) {
    // Anything other than exactly four 32-bit cardinals leaves the result empty, which callers
    // treat as no extents yet.
    if (type == XA_CARDINAL && format == 32 && count == 4) {
      extents.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + 4);
    }
    XFree(data);
  }
  return extents;
}

// Lets gtest print a geometry in failure messages, for example "256,192 512x384".
std::ostream& operator<<(std::ostream& out, const WindowGeometry& g) {
  return out << g.x << "," << g.y << " " << g.width << "x" << g.height;
}

// The X window id behind the display's SDL window, or 0 when SDL is not on X11 or cannot say.
Window x11_window() {
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo needs the caller's SDL version filled in first.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(display_sdl_window(), &info) || info.subsystem != SDL_SYSWM_X11) {
    return 0;
  }
  return info.info.x11.window;
}

// Retries `check` for up to about two seconds, doing `step` before each try.
bool eventually(
    const std::function<bool()>& check, const std::function<void()>& step = [] {}) {
  // step runs before every check, including the first. The 20 ms pause comes only after a failed
  // check, so success on the first try returns at once.
  for (int attempt = 0; attempt < 100; ++attempt) {
    step();
    if (check()) {
      return true;
    }
    SDL_Delay(20);
  }
  return false;
}

// Each test needs an X connection and the display open on SDL's x11 driver, and each test ends
// with display_close.
class DisplayOnX11 : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp means gtest does not run the test body.
    ASSERT_TRUE(screen_.open()) << "no X display";
    // display_open returns 1 on success; otherwise display_open_error gives the reason.
    ASSERT_EQ(display_open("tuk", FRAME_WIDTH, FRAME_HEIGHT), 1) << display_open_error();
    // With any other driver, x11_window would give 0 and the X checks would mean nothing.
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
  }
  void TearDown() override { display_close(); }

  Screen screen_;
};

TEST_F(DisplayOnX11, ABorderlessWindowTitledTukCentredOnTheScreen) {
  EXPECT_STREQ(SDL_GetWindowTitle(display_sdl_window()), "tuk");
  EXPECT_TRUE(SDL_GetWindowFlags(display_sdl_window()) & SDL_WINDOW_BORDERLESS);
  const Window window = x11_window();
  ASSERT_NE(window, 0u);
  // Expected at its own frame size, centred: 256,192 512x384.
  const WindowGeometry opening{WINDOW_X, WINDOW_Y, FRAME_WIDTH, FRAME_HEIGHT};
  // Polled, because the server applies the placement asynchronously. The last geometry is printed
  // on failure.
  EXPECT_TRUE(eventually([&] { return screen_.geometry(window) == opening; })) << screen_.geometry(window);
}

TEST_F(DisplayOnX11, TheFrameReachesTheScreenUnchanged) {
  std::vector<uint32_t> frame(static_cast<std::size_t>(FRAME_WIDTH) * FRAME_HEIGHT);
  for (int y = 0; y < FRAME_HEIGHT; ++y) {
    for (int x = 0; x < FRAME_WIDTH; ++x) {
      frame[y * FRAME_WIDTH + x] = 0xFF000000 | BARS[x / BAR_WIDTH];
    }
  }
  std::vector<uint32_t> expected(frame.size());
  for (std::size_t i = 0; i < frame.size(); ++i) {
    // The alpha byte is dropped, because read returns 0xRRGGBB.
    expected[i] = frame[i] & 0xFFFFFF;
  }
  std::vector<uint32_t> shown;
  EXPECT_TRUE(eventually(
      [&] {
        // Each try pushes the frame again, then reads the window's area back. The last read is
        // kept for the checks below.
        shown = screen_.read(WINDOW_X, WINDOW_Y, FRAME_WIDTH, FRAME_HEIGHT);
        return shown == expected;
      },
      [&] { display_update(frame.data()); }));
  // On failure, the per-bar checks show which colours differ, sampled at each bar's first column
  // in the top row.
  ASSERT_EQ(shown.size(), expected.size());
  for (int bar = 0; bar < 8; ++bar) {
    EXPECT_EQ(shown[bar * BAR_WIDTH], expected[bar * BAR_WIDTH]) << "bar " << bar;
  }
}

TEST_F(DisplayOnX11, AVideoFrameFillsTheFullScreenTopmostWindow) {
  display_make_fullscreen_topmost();
  EXPECT_TRUE(SDL_GetWindowFlags(display_sdl_window()) & SDL_WINDOW_ALWAYS_ON_TOP);
  const Window window = x11_window();
  // Full screen means the whole 1024 x 768 desktop at the origin.
  const WindowGeometry desktop{0, 0, 1024, 768};
  ASSERT_TRUE(eventually([&] { return screen_.geometry(window) == desktop; })) << screen_.geometry(window);

  // Two pixels, red and blue: the left and right halves of the screen.
  const uint32_t video[2] = {0xFFF80000, 0xFF0000F8};
  // Reads two 480 x 736 areas kept 16 pixels from every edge and from the centre line at 512, so
  // blending where the two pixels meet is not counted. Columns 16..495 must be red and 528..1007
  // blue.
  const auto halves = [&] {
    return screen_.read(16, 16, 480, 736) == std::vector<uint32_t>(480 * 736, 0xF80000) &&
           screen_.read(528, 16, 480, 736) == std::vector<uint32_t>(480 * 736, 0x0000F8);
  };
  EXPECT_TRUE(eventually(halves, [&] {
    // The two-pixel picture is presented again on each try, with events pumped after it.
    display_present_frame(reinterpret_cast<const uint8_t*>(video), 2, 1, 8);
    display_pump_events();
  }));
}

TEST_F(DisplayOnX11, VsyncIsAskedOfTheRendererOnlyWhenSet) {
  const auto vsync = [] {
    SDL_RendererInfo info{};
    // Reads the flags of whichever renderer the display window has now.
    SDL_GetRendererInfo(SDL_GetRenderer(display_sdl_window()), &info);
    return (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  };
  // The fixture's open used default settings, which give no vsync.
  EXPECT_FALSE(vsync());
  DisplaySettings settings;
  settings.vsync = true;
  // Opened again, without closing first, with vsync set. The check then looks at the window's
  // current renderer.
  ASSERT_EQ(display_open("tuk", FRAME_WIDTH, FRAME_HEIGHT, settings), 1) << display_open_error();
  EXPECT_TRUE(vsync());
}

TEST_F(DisplayOnX11, KeepAspectCentresFrameAndVideoOnBlack) {
  DisplaySettings settings;
  settings.keep_aspect = true;
  ASSERT_EQ(display_open("tuk", FRAME_WIDTH, FRAME_HEIGHT, settings), 1) << display_open_error();
  const Window window = x11_window();

  // The 4:3 frame in a window twice as wide as that: bars left and right.
  SDL_SetWindowPosition(display_sdl_window(), 0, 0);
  // A 1024 x 384 window is twice as wide, relative to its height, as the 512 x 384 frame. At
  // height 384 the frame stays 512 wide, leaving (1024 - 512) / 2 = 256 black columns on each
  // side.
  SDL_SetWindowSize(display_sdl_window(), 1024, 384);
  ASSERT_TRUE(eventually([&] {
    return screen_.geometry(window) == WindowGeometry{0, 0, 1024, 384};
  })) << screen_.geometry(window);
  const std::vector<uint32_t> frame(static_cast<std::size_t>(FRAME_WIDTH) * FRAME_HEIGHT, 0xFF4080C0);
  // True when every pixel of the area is exactly rgb; 0 is black.
  const auto filled = [&](int x, int y, int width, int height, uint32_t rgb) {
    return screen_.read(x, y, width, height) == std::vector<uint32_t>(static_cast<std::size_t>(width) * height, rgb);
  };
  EXPECT_TRUE(eventually(
      [&] { return filled(0, 0, 256, 384, 0) && filled(256, 0, 512, 384, 0x4080C0) && filled(768, 0, 256, 384, 0); },
      [&] { display_update(frame.data()); }));

  // A video twice as wide as high on the 1024 x 768 screen: bars above and below.
  display_make_fullscreen_topmost();
  ASSERT_TRUE(eventually([&] {
    return screen_.geometry(window) == WindowGeometry{0, 0, 1024, 768};
  })) << screen_.geometry(window);
  // The 2 x 1 video is 2:1. At 1024 wide it is 512 high, leaving (768 - 512) / 2 = 128 black rows
  // above and below, with red on the left half and blue on the right.
  const uint32_t video[2] = {0xFFF80000, 0xFF0000F8};
  EXPECT_TRUE(eventually(
      [&] {
        return filled(0, 0, 1024, 128, 0) && filled(0, 128, 512, 512, 0xF80000) &&
               filled(512, 128, 512, 512, 0x0000F8) && filled(0, 640, 1024, 128, 0);
      },
      [&] {
        display_present_frame(reinterpret_cast<const uint8_t*>(video), 2, 1, 8);
        display_pump_events();
      }));
}

TEST_F(DisplayOnX11, HiddenCursorRestsNearTheTopLeftCorner) {
  display_hide_cursor();
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  // Polled until the pointer sits at root position (1,1).
  EXPECT_TRUE(eventually([&] { return screen_.pointer() == std::pair{1, 1}; }));
}

// Under a window manager (run inside with_window_manager.sh). The frame it
// puts around a plain window of ours, of a fixed size as the display's is, is
// the frame the display must allow for.
TEST(DisplayUnderAWindowManager, OpensAtTheOuterSizeOfAFramedWindow) {
  // Uses its own connection and opens the display itself, not the DisplayOnX11 fixture, because it
  // first needs a plain window framed by the manager.
  Screen screen;
  ASSERT_TRUE(screen.open()) << "no X display";
  Display* x = screen.x11();
  // A window mapped while the manager is still starting may never be framed:
  // map a fresh one until the manager has framed one.
  std::vector<long> extents;
  for (int attempt = 0; attempt < 10 && extents.empty(); ++attempt) {
    // A 100 x 100 window with no border, on the root.
    const Window plain = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 100, 100, 0, 0, 0);
    XSizeHints fixed_size{};
    // Equal minimum and maximum sizes mark the window as fixed-size, like the display's.
    fixed_size.flags = PMinSize | PMaxSize;
    fixed_size.min_width = fixed_size.max_width = 100;
    fixed_size.min_height = fixed_size.max_height = 100;
    XSetWMNormalHints(x, plain, &fixed_size);
    XMapWindow(x, plain);
    // The result is not checked here. Empty extents carry the loop on to a fresh window, up to 10
    // windows.
    eventually([&] {
      extents = screen.frame_extents(plain);
      return !extents.empty();
    });
    XDestroyWindow(x, plain);
    // XSync makes sure the server has destroyed the window before the next try or before the
    // display opens.
    XSync(x, False);
  }
  ASSERT_EQ(extents.size(), 4u) << "no window manager setting frame extents";
  ASSERT_GT(extents[0] + extents[1] + extents[2] + extents[3], 0) << "the window manager draws no frame";

  ASSERT_EQ(display_open("tuk", FRAME_WIDTH, FRAME_HEIGHT), 1) << display_open_error();
  // The outer size is the frame plus the left and right, and the top and bottom, extents. For
  // example, extents 2,2,20,2 give 516 x 406, placed at ((1024 - 516) >> 1, (768 - 406) >> 1) =
  // (254,181).
  const auto width = static_cast<unsigned>(FRAME_WIDTH + extents[0] + extents[1]);
  const auto height = static_cast<unsigned>(FRAME_HEIGHT + extents[2] + extents[3]);
  const WindowGeometry framed_size{static_cast<int>(1024 - width) >> 1, static_cast<int>(768 - height) >> 1, width,
                                   height};
  const Window window = x11_window();
  // The borderless SDL window must itself take the outer size and the place a framed window would
  // have.
  EXPECT_TRUE(eventually([&] { return screen.geometry(window) == framed_size; }))
      << screen.geometry(window) << ", expected " << framed_size;
  EXPECT_TRUE(SDL_GetWindowFlags(display_sdl_window()) & SDL_WINDOW_BORDERLESS);
  // Closed here, because no fixture's TearDown does it for this test.
  display_close();
}

}  // namespace
