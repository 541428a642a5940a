#pragma once

// The status the process ends with after the crash message (EX_SOFTWARE).
inline constexpr int CRASH_EXIT_STATUS = 70;

// Runs the program's whole body under the crash handler and returns what the
// body returns. A C++ exception escaping the body, or a processor fault
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL) on any thread while it runs, including
// inside exit handlers the body reaches through std::exit, shows the crash
// message once and ends the process with CRASH_EXIT_STATUS at once: no
// destructor or exit handler runs and nothing is released. A fault while the
// message is being shown ends the process at once with the same status.
int platform_run_with_crash_handler(int (*body)());
