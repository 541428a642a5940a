/*
 * Signal handlers here only record the last caught signal, which the program polls, or set
 * write-failure signals to be ignored.
 */
#include "platform/interrupt.h"

#include <csignal>
#include <initializer_list>

namespace {

volatile std::sig_atomic_t caught_signal = 0;

void on_interrupt(int signal) { caught_signal = signal; }

void set_action(int signal, void (*handler)(int)) {
  // sa_flags stays zero, so there is no SA_RESTART, and a blocked call may fail with EINTR.
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

}  // namespace

void platform_catch_interrupts() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    set_action(signal, on_interrupt);
  }
}

int platform_interrupt_signal() { return caught_signal; }

void platform_ignore_write_signals() {
  for (int signal : {SIGPIPE, SIGXFSZ}) {
    set_action(signal, SIG_IGN);
  }
}
