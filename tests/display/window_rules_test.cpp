#include "display/window_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowRules, OuterSizeAddsTheReportedFrame) {
  EXPECT_EQ(display_outer_size(512, 384, std::nullopt), (WindowSize{512, 384}));
  EXPECT_EQ(display_outer_size(512, 384, WindowBorders{}), (WindowSize{512, 384}));
  EXPECT_EQ(display_outer_size(512, 384, WindowBorders{.top = 30, .left = 4, .bottom = 6, .right = 5}),
            (WindowSize{521, 420}));
}

TEST(WindowRules, CentringShiftsArithmetically) {
  EXPECT_EQ(display_centred(1024, 512), 256);
  EXPECT_EQ(display_centred(1023, 512), 255);  // odd excess: the extra pixel goes right
  EXPECT_EQ(display_centred(1024, 2048), -512);
  EXPECT_EQ(display_centred(1024, 2049), -513);  // rounds toward minus infinity, not zero
  EXPECT_EQ(display_centred(768, 768), 0);
}

struct ZoomCase {
  int32_t command;
  std::optional<WindowRect> rect;
};

TEST(WindowRules, ZoomCommandsOnA1024By768Screen) {
  const WindowSize screen{1024, 768};
  const WindowSize outer{512, 384};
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
  EXPECT_EQ(display_opening_rect(screen, outer, 1), (WindowRect{704, 348, 512, 384}));
  EXPECT_EQ(display_opening_rect(screen, outer, 2), (WindowRect{448, 156, 1024, 768}));
  EXPECT_EQ(display_opening_rect(screen, outer, 4), (WindowRect{-64, -228, 2048, 1536}));
}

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

struct FormatCase {
  SDL_PixelFormatEnum format;
  ConvertRowFn converter;
};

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
    EXPECT_EQ(display_texture_converter(c.format), c.converter) << SDL_GetPixelFormatName(c.format);
  }
}

}  // namespace
