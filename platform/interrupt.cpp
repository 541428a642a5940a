#include "platform/interrupt.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t caught_signal = 0;

void on_interrupt(int signal) { caught_signal = signal; }

}  // namespace

void platform_catch_interrupts() {
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int platform_interrupt_signal() { return caught_signal; }
