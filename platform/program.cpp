/*
 * Reports where the program's binary lives and whether standard error is a terminal, and puts
 * /dev/null under any standard stream the process started without.
 */
#include "platform/program.h"

#include <SDL_filesystem.h>
#include <SDL_stdinc.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

#include <memory>

std::string platform_program_dir() {
  const std::unique_ptr<char, decltype(&SDL_free)> path(SDL_GetBasePath(), SDL_free);
  return path ? std::string(path.get()) : std::string();
}

bool platform_stderr_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

void platform_hold_standard_streams() {
  for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    // Only EBADF marks the number as closed; any other failure leaves that stream alone.
    if (::fcntl(stream, F_GETFD) == -1 && errno == EBADF) {
      // The lowest free number: this one, since the ones below are open.
      ::open("/dev/null", O_RDONLY);
    }
  }
}
