#include "platform/message_box.h"

#include <SDL.h>

#include <cstdio>

namespace {

void show_sdl_message_box(const char* title, const char* text) {
  // Without a video device SDL fails at once; the text already went to stderr.
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title, text, nullptr);
}

MessageBoxHook current_hook = show_sdl_message_box;

}  // namespace

void platform_message_box(const char* title, const char* text) {
  std::fprintf(stderr, "%s: %s\n", title, text);
  std::fflush(stderr);
  current_hook(title, text);
}

MessageBoxHook platform_set_message_box_hook(MessageBoxHook hook) {
  MessageBoxHook previous = current_hook;
  current_hook = hook ? hook : show_sdl_message_box;
  return previous;
}
