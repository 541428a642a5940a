#pragma once

// Ctrl+C (SIGINT), termination requests (SIGTERM) and a closed terminal
// (SIGHUP), caught so that a long piece of work can stop cleanly at a point
// of its choosing.

// From now on those signals only set a flag.
void platform_catch_interrupts();

// The signal caught since platform_catch_interrupts (SIGINT, SIGTERM or
// SIGHUP), or 0.
int platform_interrupt_signal();

// From now on a write to a pipe nobody reads (SIGPIPE) or past the file size
// limit (SIGXFSZ) fails with an error the writer reports, EPIPE or EFBIG,
// instead of ending the process on the spot.
void platform_ignore_write_signals();
