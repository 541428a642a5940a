#pragma once

#include <string>

// The directory holding the running program's binary (symbolic links
// resolved), or empty when the platform cannot tell.
std::string platform_program_dir();

// True when standard error goes to a terminal (where a line can be redrawn
// in place), false for a file or a pipe.
bool platform_stderr_is_terminal();
