#include "platform/program.h"

#include <SDL_filesystem.h>
#include <SDL_stdinc.h>
#include <unistd.h>

#include <memory>

std::string platform_program_dir() {
  const std::unique_ptr<char, decltype(&SDL_free)> path(SDL_GetBasePath(), SDL_free);
  return path ? std::string(path.get()) : std::string();
}

bool platform_stderr_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }
