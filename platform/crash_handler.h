#pragma once

// The status the process ends with after the crash message (EX_SOFTWARE).
inline constexpr int CRASH_EXIT_STATUS = 70;

// How long the crash box may stay up unanswered before the process ends anyway.
inline constexpr int CRASH_BOX_SECONDS = 60;

// Runs the program's whole body under the crash handler and returns what the
// body returns. Call it before the body starts any thread or opens a display:
// it forks the process that will show the box.
//
// A C++ exception escaping the body, or a processor fault (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL) on any thread while it runs, including inside exit handlers
// the body reaches through std::exit, ends the process with CRASH_EXIT_STATUS:
// the crash message goes to standard error first, the pending files
// (platform/pending_file.h) are removed, then the message box is shown, and
// when it is answered, cannot be shown, or has been up for the box limit, the
// process ends at once. No destructor or exit handler runs, no lock is taken
// and nothing is released. While the box is up, SIGINT, SIGTERM, SIGHUP or a
// second fault end the process at once with the same status.
int platform_run_with_crash_handler(int (*body)());

// Changes the box limit (CRASH_BOX_SECONDS until then).
void platform_set_crash_box_limit(double seconds);
