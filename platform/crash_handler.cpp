#include "platform/crash_handler.h"

#include "platform/message_box.h"

#include <array>
#include <csetjmp>
#include <csignal>
#include <cstddef>

namespace {

constexpr std::array FAULT_SIGNALS = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// A fault handler runs here, so that a stack overflow can still be reported.
alignas(16) std::array<std::byte, 64 * 1024> alternate_stack;

sigjmp_buf fault_landing;
std::array<struct sigaction, FAULT_SIGNALS.size()> previous_actions;

// Leaves the faulting code for the landing in platform_run_with_crash_handler,
// back on the main stack with the signal mask restored. Nothing else is safe
// to do inside the handler; the message is shown after the jump.
void on_fault(int) { siglongjmp(fault_landing, 1); }

void install_fault_handlers() {
  stack_t stack{};
  stack.ss_sp = alternate_stack.data();
  stack.ss_size = alternate_stack.size();
  sigaltstack(&stack, nullptr);

  struct sigaction action {};
  action.sa_handler = on_fault;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_ONSTACK;
  for (std::size_t i = 0; i < FAULT_SIGNALS.size(); ++i) {
    sigaction(FAULT_SIGNALS[i], &action, &previous_actions[i]);
  }
}

// Also before the message box, so that a fault inside it ends the process.
void remove_fault_handlers() {
  for (std::size_t i = 0; i < FAULT_SIGNALS.size(); ++i) {
    sigaction(FAULT_SIGNALS[i], &previous_actions[i], nullptr);
  }
}

int report_crash() {
  remove_fault_handlers();
  platform_message_box("hhahahah", "We are very pleased to see our intro crash");
  return CRASH_EXIT_STATUS;
}

}  // namespace

int platform_run_with_crash_handler(int (*body)()) {
  install_fault_handlers();
  if (sigsetjmp(fault_landing, 1) != 0) {
    return report_crash();
  }
  try {
    const int status = body();
    remove_fault_handlers();
    return status;
  } catch (...) {
    return report_crash();
  }
}
