#pragma once

#include <string>

// The directory holding the running program's binary (symbolic links
// resolved), or empty when the platform cannot tell.
std::string platform_program_dir();
