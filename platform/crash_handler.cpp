#include "platform/crash_handler.h"

#include "platform/message_box.h"

#include <pthread.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstddef>
#include <cstdio>

// Every crash is reported by the thread that runs the body, the main thread:
// it owns the window and is the only one that ends the process normally, so
// while it shows the message nothing else can end the process with another
// status. A fault there jumps from the handler to the landing below; a fault
// on any other thread writes the message line at once, hands the report to
// the main thread with a real-time signal and parks the faulting thread for
// good, its locks and stack untouched.
//
// Inside the handlers only async-signal-safe calls are made (write, gettid,
// pthread_kill, sigsuspend, _exit, lock-free atomics). The box itself is not
// async-signal-safe: it runs on the main thread after the jump, where a lock
// left held by the interrupted code can still block it; the line on standard
// error has gone out by then.

namespace {

constexpr std::array FAULT_SIGNALS = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr const char* CRASH_TITLE = "hhahahah";
constexpr const char* CRASH_TEXT = "We are very pleased to see our intro crash";

// The fault handlers run here on the main thread, so that a stack overflow
// can still be reported. Other threads have no alternate stack of ours: a
// fault there is handled on the thread's own stack.
alignas(16) std::array<std::byte, 64 * 1024> alternate_stack;

sigjmp_buf main_landing;
pthread_t main_thread;
pid_t main_thread_id = 0;
int report_signal = 0;  // a real-time signal, chosen at install

// Set by the first crash on any thread; whoever finds it set ends the process.
std::atomic<bool> reporting{false};
// True while the landing's frame is live and the main thread can take a report.
std::atomic<bool> landing_ready{false};
static_assert(std::atomic<bool>::is_always_lock_free);

std::array<struct sigaction, FAULT_SIGNALS.size()> previous_actions;

[[noreturn]] void end_process() { _exit(CRASH_EXIT_STATUS); }

// Claims the report; a second crash anywhere ends the process at once.
void claim_report() {
  if (reporting.exchange(true)) {
    end_process();
  }
}

[[noreturn]] void park_this_thread() {
  sigset_t everything;
  sigfillset(&everything);
  for (;;) {
    sigsuspend(&everything);
  }
}

void on_fault(int) {
  claim_report();
  platform_write_message(CRASH_TITLE, CRASH_TEXT);
  if (gettid() == main_thread_id) {
    siglongjmp(main_landing, 1);
  }
  if (!landing_ready.load() || pthread_kill(main_thread, report_signal) != 0) {
    end_process();  // the main thread has left the body: nobody to show the box
  }
  park_this_thread();
}

// The main thread leaves whatever it was doing for the landing. The handler
// stays installed after the body has returned, so that a report sent just
// then still ends the process with the crash status.
void on_report(int) {
  if (!landing_ready.load()) {
    end_process();
  }
  siglongjmp(main_landing, 1);
}

void set_handler(int signal, void (*handler)(int), struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_ONSTACK;
  sigaction(signal, &action, previous);
}

void install_handlers() {
  main_thread = pthread_self();
  main_thread_id = gettid();
  report_signal = SIGRTMIN;
  stack_t stack{};
  stack.ss_sp = alternate_stack.data();
  stack.ss_size = alternate_stack.size();
  sigaltstack(&stack, nullptr);
  for (std::size_t i = 0; i < FAULT_SIGNALS.size(); ++i) {
    set_handler(FAULT_SIGNALS[i], on_fault, &previous_actions[i]);
  }
  set_handler(report_signal, on_report, nullptr);
}

void remove_handlers() {
  for (std::size_t i = 0; i < FAULT_SIGNALS.size(); ++i) {
    sigaction(FAULT_SIGNALS[i], &previous_actions[i], nullptr);
  }
}

// On the main thread with the handlers still in place: a fault inside the
// box finds the report claimed and ends the process.
[[noreturn]] void show_crash_box() {
  platform_show_message_box(CRASH_TITLE, CRASH_TEXT);
  end_process();
}

}  // namespace

int platform_run_with_crash_handler(int (*body)()) {
  install_handlers();
  // Reached again from a fault on this thread or a report handed over by
  // another; the line on standard error has gone out already.
  if (sigsetjmp(main_landing, 1) != 0) {
    show_crash_box();
  }
  landing_ready = true;
  try {
    const int status = body();
    landing_ready = false;
    remove_handlers();
    return status;
  } catch (...) {
    claim_report();
    // Nothing is stuck here, unlike after a fault: keep what was printed.
    std::fflush(stdout);
    platform_write_message(CRASH_TITLE, CRASH_TEXT);
    show_crash_box();
  }
}
