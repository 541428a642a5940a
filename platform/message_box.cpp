#include "platform/message_box.h"

#include <unistd.h>
#ifndef __EMSCRIPTEN__
#include <SDL.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <span>
#include <string_view>

namespace {

#ifdef __EMSCRIPTEN__
// On a web page standard error is the console, which already has the text:
// a modal box would only stop the show.
void show_default_message_box(const char*, const char*) {}
#else
void show_default_message_box(const char* title, const char* text) {
  // Without a video device SDL fails at once; the text already went to stderr.
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title, text, nullptr);
}
#endif

// Read by whichever thread reports a crash.
std::atomic<MessageBoxHook> current_hook{show_default_message_box};

// Appends as much of `piece` as fits; the line is cut rather than split.
std::size_t append(std::span<char> line, std::size_t used, std::string_view piece) {
  const std::size_t count = std::min(piece.size(), line.size() - used);
  std::memcpy(line.data() + used, piece.data(), count);
  return used + count;
}

}  // namespace

void platform_write_message(const char* title, const char* text) {
  // Assembled first, so that the line reaches the terminal in one piece.
  std::array<char, 512> line;
  const std::span<char> body(line.data(), line.size() - 1);
  std::size_t used = append(body, 0, title);
  used = append(body, used, ": ");
  used = append(body, used, text);
  line[used++] = '\n';
  const char* next = line.data();
  while (used > 0) {
    const ssize_t written = write(STDERR_FILENO, next, used);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return;
    }
    next += written;
    used -= static_cast<std::size_t>(written);
  }
}

void platform_show_message_box(const char* title, const char* text) { platform_message_box_hook()(title, text); }

void platform_message_box(const char* title, const char* text) {
  platform_write_message(title, text);
  platform_show_message_box(title, text);
}

MessageBoxHook platform_message_box_hook() { return current_hook.load(); }

MessageBoxHook platform_set_message_box_hook(MessageBoxHook hook) {
  return current_hook.exchange(hook ? hook : show_default_message_box);
}
