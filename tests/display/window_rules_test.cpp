/*
 * Checks the pure rules behind the display, which need no window: frame and outer sizes, centring,
 * zoom commands, the largest zoom that fits a decorated window, where a picture sits inside its
 * output, which SDL events become which window messages, which video drivers and Wayland settings
 * count as usable, and which converter each texture format gets. Each test is a table of cases fed
 * through one function, with a label streamed on failure so a wrong row can be told apart. The
 * PrintTo overload lets GoogleTest print a mismatched WindowRect as "x,y widthxheight". Nothing is
 * shared between tests, so they run in any order.
 */
#include "display/window_rules.h"

#include <gtest/gtest.h>

// Found by GoogleTest beside the record, in its namespace.
inline void PrintTo(const WindowRect& r, std::ostream* out) {
  *out << r.x << "," << r.y << " " << r.width << "x" << r.height;
}

namespace {

// The outer size is the client size plus each side of the frame: 512 + 4 + 5 = 521 columns and 384
// + 30 + 6 = 420 rows. No reported frame and an all-zero frame both leave the client size
// unchanged.
TEST(WindowRules, OuterSizeAddsTheReportedFrame) {
  EXPECT_EQ(display_outer_size(512, 384, std::nullopt), (WindowSize{512, 384}));
  EXPECT_EQ(display_outer_size(512, 384, WindowBorders{}), (WindowSize{512, 384}));
  EXPECT_EQ(display_outer_size(512, 384, WindowBorders{.top = 30, .left = 4, .bottom = 6, .right = 5}),
            (WindowSize{521, 420}));
}

// The offset is (screen - size) / 2, rounded toward minus infinity. 1023 - 512 = 511 gives 255,
// leaving the extra pixel on the right; 1024 - 2049 = -1025 gives -513, where truncating division
// would give -512.
TEST(WindowRules, CentringShiftsArithmetically) {
  EXPECT_EQ(display_centred(1024, 512), 256);
  EXPECT_EQ(display_centred(1023, 512), 255);  // odd excess: the extra pixel goes right
  EXPECT_EQ(display_centred(1024, 2048), -512);
  EXPECT_EQ(display_centred(1024, 2049), -513);  // rounds toward minus infinity, not zero
  EXPECT_EQ(display_centred(768, 768), 0);
}

// rect is nullopt where the command is not a zoom at all.
struct ZoomCase {
  int32_t command;
  std::optional<WindowRect> rect;
};

TEST(WindowRules, ZoomCommandsOnA1024By768Screen) {
  const WindowSize screen{1024, 768};
  const WindowSize outer{512, 384};
  // At 4x the 2048 x 1536 window is centred off the screen's edges: (1024 - 2048) / 2 = -512.
  // 0x40B has low three bits 3, so 1536 x 1152 at (1024 - 1536) / 2 = -256; 0x3FF and 0x410 lie
  // just outside the block on either side.
  const ZoomCase cases[] = {
      {ID_ZOOM_1X, WindowRect{256, 192, 512, 384}},
      {ID_ZOOM_2X, WindowRect{0, 0, 1024, 768}},
      {ID_ZOOM_4X, WindowRect{-512, -384, 2048, 1536}},
      // The whole 0x400 block zooms by its low three bits.
      {0x40B, WindowRect{-256, -192, 1536, 1152}},
      {0x3FF, std::nullopt},
      {0x410, std::nullopt},
      {0xF060, std::nullopt},  // the system's own close command is not ours
  };
  for (const ZoomCase& c : cases) {
    EXPECT_EQ(display_zoom_rect(c.command, screen, outer), c.rect) << std::hex << c.command;
  }
}

TEST(WindowRules, OpeningZoomsOnA1920By1080Screen) {
  const WindowSize screen{1920, 1080};
  const WindowSize outer{512, 384};
  // Zoom 1: (1920 - 512) / 2 = 704 and (1080 - 384) / 2 = 348. Zoom 4 overhangs both edges: (1920
  // - 2048) / 2 = -64 and (1080 - 1536) / 2 = -228.
  EXPECT_EQ(display_opening_rect(screen, outer, 1), (WindowRect{704, 348, 512, 384}));
  EXPECT_EQ(display_opening_rect(screen, outer, 2), (WindowRect{448, 156, 1024, 768}));
  EXPECT_EQ(display_opening_rect(screen, outer, 4), (WindowRect{-64, -228, 2048, 1536}));
}

// usable is in desktop coordinates, so its x and y shift the result; opening is the client area,
// inside the borders.
struct DecoratedCase {
  const char* what;
  WindowRect usable;
  WindowBorders borders;
  int32_t asked;
  int32_t zoom;        // the zoom it opens at
  WindowRect opening;  // its client area there
};

TEST(WindowRules, DecoratedWindowsOpenAtTheLargestZoomThatFits) {
  const WindowSize frame{512, 384};
  // openbox's frame: a 4-pixel border and a 21-pixel title bar.
  const WindowBorders openbox{.top = 25, .left = 4, .bottom = 4, .right = 4};
  // Worked through with the openbox frame: at zoom 2 the outer size is 1032 x 797, so on 1920 x
  // 1080 x = (1920 - 1032) / 2 + 4 = 448 and y = (1080 - 797) / 2 + 25 = 141 + 25 = 166. At zoom 4
  // the 1565 outer rows exceed 1080, so it drops to 2. With a panel, y = 32 + (992 - 797) / 2 + 25
  // = 154. When even zoom 1 does not fit, the outer rect sits at the usable corner, putting the
  // client at 4,25.
  const DecoratedCase cases[] = {
      {"no window manager", {0, 0, 1920, 1080}, {}, 1, 1, {704, 348, 512, 384}},
      {"framed, centred by its outer size", {0, 0, 1920, 1080}, openbox, 1, 1, {704, 358, 512, 384}},
      {"2 fits 1080 rows", {0, 0, 1920, 1080}, openbox, 2, 2, {448, 166, 1024, 768}},
      {"4 does not: 2", {0, 0, 1920, 1080}, openbox, 4, 2, {448, 166, 1024, 768}},
      {"4 on a 1280 x 1024 screen: 2", {0, 0, 1280, 1024}, openbox, 4, 2, {128, 138, 1024, 768}},
      {"a panel shifts the usable area", {0, 32, 1280, 992}, openbox, 4, 2, {128, 154, 1024, 768}},
      {"768 rows and a title bar: 1", {0, 0, 1024, 768}, openbox, 2, 1, {256, 202, 512, 384}},
      {"768 rows, no frame: 2 fills it", {0, 0, 1024, 768}, {}, 2, 2, {0, 0, 1024, 768}},
      {"4 fits a 2560 x 1600 screen", {0, 0, 2560, 1600}, openbox, 4, 4, {256, 42, 2048, 1536}},
      {"never above the asked zoom", {0, 0, 2560, 1600}, openbox, 1, 1, {1024, 618, 512, 384}},
      {"nothing fits: 1 with its title bar on screen", {0, 0, 500, 380}, openbox, 4, 1, {4, 25, 512, 384}},
      {"a second screen to the right", {1920, 0, 1280, 1024}, openbox, 2, 2, {2048, 138, 1024, 768}},
  };
  for (const DecoratedCase& c : cases) {
    // The zoom is chosen first from the usable size alone, then placed by display_decorated_rect,
    // which takes the usable origin as well.
    const int32_t zoom = display_fitting_zoom({c.usable.width, c.usable.height}, frame, c.borders, c.asked);
    EXPECT_EQ(zoom, c.zoom) << c.what;
    EXPECT_EQ(display_decorated_rect(c.usable, frame, c.borders, zoom), c.opening) << c.what;
  }
}

TEST(WindowRules, ZoomCommandsOfADecoratedWindow) {
  // The commands map to their zoom factors, 0x40B to 3 by its low bits; a command outside the zoom
  // block gives nullopt.
  EXPECT_EQ(display_command_zoom(ID_ZOOM_1X), 1);
  EXPECT_EQ(display_command_zoom(ID_ZOOM_2X), 2);
  EXPECT_EQ(display_command_zoom(ID_ZOOM_4X), 4);
  EXPECT_EQ(display_command_zoom(0x40B), 3);
  EXPECT_EQ(display_command_zoom(0xF060), std::nullopt);
  // Alt+4 zooms as asked, larger than the screen, from the usable area's corner.
  const WindowBorders openbox{.top = 25, .left = 4, .bottom = 4, .right = 4};
  // At 4 the 2056 x 1565 outer window is larger than 1280 x 1024, so it is not centred but put at
  // the usable corner, the client area starting inside the 4-pixel border and 25-pixel top.
  EXPECT_EQ(display_decorated_rect({0, 0, 1280, 1024}, {512, 384}, openbox, 4), (WindowRect{4, 25, 2048, 1536}));
}

struct PictureCase {
  WindowSize output;
  WindowSize picture;
  bool keep_aspect;
  WindowRect area;
};

// Keeping the aspect scales the picture to the tighter dimension and centres it, rounding down.
// 1920 x 1080 with 4:3 gives 1080 * 4 / 3 = 1440 columns at (1920 - 1440) / 2 = 240. 700 x 500
// gives 666 columns at (700 - 666) / 2 = 17. 701 x 600 gives 525 rows at 75 / 2 = 37. An empty
// output or picture gives an all-zero rect.
TEST(WindowRules, PicturesFillTheWindowOrKeepTheirAspect) {
  const PictureCase cases[] = {
      {{1920, 1080}, {512, 384}, false, {0, 0, 1920, 1080}},
      {{1920, 1080}, {512, 384}, true, {240, 0, 1440, 1080}},  // bars left and right
      {{1024, 384}, {512, 384}, true, {256, 0, 512, 384}},
      {{1024, 768}, {2, 1}, true, {0, 128, 1024, 512}},  // bars above and below
      {{1024, 768}, {512, 384}, true, {0, 0, 1024, 768}},
      {{800, 450}, {512, 384}, true, {100, 0, 600, 450}},
      {{801, 450}, {512, 384}, true, {100, 0, 600, 450}},  // the odd column goes right
      {{800, 601}, {512, 384}, true, {0, 0, 800, 600}},    // the odd row goes below
      {{1366, 768}, {384, 288}, true, {171, 0, 1024, 768}},
      {{700, 500}, {384, 288}, true, {17, 0, 666, 500}},  // 666.7 columns round down
      {{701, 600}, {384, 288}, true, {0, 37, 701, 525}},  // 525.75 rows round down
      {{0, 500}, {512, 384}, true, {}},
      {{800, 600}, {0, 0}, false, {}},
  };
  for (const PictureCase& c : cases) {
    EXPECT_EQ(display_picture_rect(c.output, c.picture, c.keep_aspect), c.area)
        << c.output.width << "x" << c.output.height << " " << c.picture.width << "x" << c.picture.height
        << (c.keep_aspect ? " keeping the aspect" : "");
  }
}

// No window ID is set: display_window_message is judged on the event alone.
SDL_Event key_down(SDL_Keycode key, Uint16 modifiers = KMOD_NONE) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.keysym.sym = key;
  event.key.keysym.mod = modifiers;
  return event;
}

SDL_Event of_type(Uint32 type) {
  SDL_Event event{};
  event.type = type;
  return event;
}

// Builds an SDL_WINDOWEVENT carrying the given window event ID, all else zero.
SDL_Event window_event(SDL_WindowEventID id) {
  SDL_Event event = of_type(SDL_WINDOWEVENT);
  event.window.event = id;
  return event;
}

struct EventCase {
  const char* what;
  SDL_Event event;
  WindowMessage message;
};

// Each case checks the action and the command separately, so a case with the right action but a
// stray command still fails. Only Alt with 1, 2 or 4 zooms: Alt+3 does nothing here even though
// command 0x40B would zoom by 3. Left or right Alt both count, and NumLock held alongside Alt does
// not block it, while Ctrl does. Escape closes with or without Alt; its release does nothing.
TEST(WindowRules, EventTable) {
  const WindowMessage close{WindowAction::close};
  const WindowMessage nothing{};
  const EventCase cases[] = {
      {"quit request", of_type(SDL_QUIT), close},
      {"window close", window_event(SDL_WINDOWEVENT_CLOSE), close},
      {"escape", key_down(SDLK_ESCAPE), close},
      {"alt+escape", key_down(SDLK_ESCAPE, KMOD_LALT), close},
      {"exposed", window_event(SDL_WINDOWEVENT_EXPOSED), {WindowAction::paint}},
      {"alt+1", key_down(SDLK_1, KMOD_LALT), {WindowAction::system_command, ID_ZOOM_1X}},
      {"alt+2", key_down(SDLK_2, KMOD_RALT), {WindowAction::system_command, ID_ZOOM_2X}},
      {"alt+4", key_down(SDLK_4, KMOD_LALT | KMOD_NUM), {WindowAction::system_command, ID_ZOOM_4X}},
      {"device reset", of_type(SDL_RENDER_DEVICE_RESET), {WindowAction::restore}},
      {"targets reset", of_type(SDL_RENDER_TARGETS_RESET), {WindowAction::restore}},
      {"alt+3", key_down(SDLK_3, KMOD_LALT), nothing},
      {"2 without alt", key_down(SDLK_2), nothing},
      {"ctrl+2", key_down(SDLK_2, KMOD_LCTRL), nothing},
      {"alt+f4", key_down(SDLK_F4, KMOD_LALT), nothing},
      {"q", key_down(SDLK_q), nothing},
      {"return", key_down(SDLK_RETURN), nothing},
      {"escape released",
       [] {
         // The same Escape key, turned into its release.
         SDL_Event event = key_down(SDLK_ESCAPE);
         event.type = SDL_KEYUP;
         return event;
       }(),
       nothing},
      {"resized", window_event(SDL_WINDOWEVENT_RESIZED), nothing},
      {"focus", window_event(SDL_WINDOWEVENT_FOCUS_GAINED), nothing},
      {"mouse", of_type(SDL_MOUSEBUTTONDOWN), nothing},
  };
  for (const EventCase& c : cases) {
    const WindowMessage message = display_window_message(c.event);
    EXPECT_EQ(message.action, c.message.action) << c.what;
    EXPECT_EQ(message.command, c.message.command) << c.what;
  }
}

// The second argument says whether the driver was asked for by name. Drivers that show a window
// count either way; offscreen and dummy count only when named, which DisplayOpenFailure relies on.
// A null name never counts unless named.
TEST(WindowRules, FallbackDriversCountOnlyWhenNamed) {
  EXPECT_TRUE(display_driver_shows_window("x11", false));
  EXPECT_TRUE(display_driver_shows_window("wayland", false));
  EXPECT_TRUE(display_driver_shows_window("KMSDRM", false));
  EXPECT_FALSE(display_driver_shows_window("offscreen", false));
  EXPECT_FALSE(display_driver_shows_window("dummy", false));
  EXPECT_FALSE(display_driver_shows_window("evdev", false));
  EXPECT_FALSE(display_driver_shows_window(nullptr, false));
  EXPECT_TRUE(display_driver_shows_window("offscreen", true));
  EXPECT_TRUE(display_driver_shows_window("dummy", true));
}

TEST(WindowRules, WaylandIsReachableOnlyWithASocketToTry) {
  struct Case {
    const char* socket;
    const char* display;
    const char* runtime_dir;
    bool reachable;
  };
  // A socket value alone suffices, as does an absolute display path without a runtime directory. A
  // plain display name, given or not, needs an absolute runtime directory: a missing, empty or
  // relative one makes Wayland unreachable.
  for (const Case& c :
       {Case{nullptr, nullptr, "/run/user/1000", true}, Case{nullptr, "wayland-1", "/run/user/1000", true},
        Case{nullptr, nullptr, nullptr, false}, Case{nullptr, "wayland-1", nullptr, false},
        Case{nullptr, nullptr, "", false}, Case{nullptr, nullptr, "run/user/1000", false},
        Case{nullptr, "/tmp/compositor.sock", nullptr, true}, Case{"5", nullptr, nullptr, true},
        Case{"", "", "", false}}) {
    EXPECT_EQ(display_wayland_reachable(c.socket, c.display, c.runtime_dir), c.reachable)
        << (c.socket ? c.socket : "(unset)") << " " << (c.display ? c.display : "(unset)") << " "
        << (c.runtime_dir ? c.runtime_dir : "(unset)");
  }
}

// converter is nullptr for formats the display cannot fill.
struct FormatCase {
  SDL_PixelFormatEnum format;
  ConvertRowFn converter;
};

// 32-bit formats with alpha or padding in the top byte get a plain copy or a byte swap; the 24-bit
// converters are named for the opposite order to SDL's format names, as the byte orders noted
// below show. RGB555 and ARGB1555 share one converter. Alpha in the low byte, 12-bit, indexed and
// YUV formats get none.
TEST(WindowRules, TextureFormatsAndTheirConverters) {
  const FormatCase cases[] = {
      {SDL_PIXELFORMAT_ARGB8888, convert_copy32},
      {SDL_PIXELFORMAT_RGB888, convert_copy32},
      {SDL_PIXELFORMAT_ABGR8888, convert_swap32},
      {SDL_PIXELFORMAT_BGR888, convert_swap32},
      {SDL_PIXELFORMAT_BGR24, convert_rgb24},  // bytes B, G, R
      {SDL_PIXELFORMAT_RGB24, convert_bgr24},  // bytes R, G, B
      {SDL_PIXELFORMAT_RGB565, convert_rgb565},
      {SDL_PIXELFORMAT_BGR565, convert_bgr565},
      {SDL_PIXELFORMAT_RGB555, convert_rgb555},  // SDL counts 15 bits, stored in 16
      {SDL_PIXELFORMAT_ARGB1555, convert_rgb555},
      {SDL_PIXELFORMAT_BGR555, convert_bgr555},
      {SDL_PIXELFORMAT_RGBA8888, nullptr},
      {SDL_PIXELFORMAT_BGRA8888, nullptr},
      {SDL_PIXELFORMAT_RGB444, nullptr},
      {SDL_PIXELFORMAT_INDEX8, nullptr},
      {SDL_PIXELFORMAT_YV12, nullptr},
      {SDL_PIXELFORMAT_NV12, nullptr},
      {SDL_PIXELFORMAT_UNKNOWN, nullptr},
  };
  for (const FormatCase& c : cases) {
    // Failures are labelled with SDL's own name for the format.
    EXPECT_EQ(display_texture_converter(c.format), c.converter) << SDL_GetPixelFormatName(c.format);
  }
}

}  // namespace
