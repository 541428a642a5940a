#pragma once

#include <string>

// The directory holding the running program's binary (symbolic links
// resolved), or empty when the platform cannot tell.
std::string platform_program_dir();

// True when standard error goes to a terminal (where a line can be redrawn
// in place), false for a file or a pipe.
bool platform_stderr_is_terminal();

// A standard stream the program was started without (closed, as by `>&-`)
// gets a stand-in that refuses writes with EBADF, as the closed stream did:
// otherwise the next file or connection opened would take its number and
// receive what was meant for it.
void platform_hold_standard_streams();
