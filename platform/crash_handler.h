#pragma once

// The status the process ends with after the crash message (EX_SOFTWARE).
inline constexpr int CRASH_EXIT_STATUS = 70;

// Runs the program's whole body under the crash handler. A C++ exception
// escaping it, or a processor fault while it runs (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL), shows the crash message box and gives CRASH_EXIT_STATUS; nothing
// is released. Otherwise returns what the body returns.
int platform_run_with_crash_handler(int (*body)());
