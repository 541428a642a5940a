#pragma once

// Ctrl+C (SIGINT) and termination requests (SIGTERM), caught so that a long
// piece of work can stop cleanly at a point of its choosing.

// From now on those signals only set a flag.
void platform_catch_interrupts();

// The signal caught since platform_catch_interrupts (SIGINT or SIGTERM), or 0.
int platform_interrupt_signal();
