#include "platform/crash_handler.h"

#include "platform/message_box.h"
#include "platform/pending_file.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>

// A crash is reported by the thread that meets it, in its fault handler (or
// in the catch on the main thread), with async-signal-safe calls only: the
// fault may have left Xlib mid-call, the heap locked, or the audio lock held,
// and nothing of that is touched again. No exit handler runs either: one that
// waits for a parked thread would wait for ever.
//
// The box is shown by a helper process forked before the body starts: a clean
// copy of the program, with no thread and no display connection yet, that
// waits on a pipe. On a crash it is handed the hook in force (code of this
// program, at the same address in the copy) and shows the box over a
// connection of its own; the crashed process waits for it to end, at most the
// box limit, then kills it and ends. A crash on another thread than the main
// one parks the main thread, which is the one that could otherwise end the
// process normally meanwhile.

namespace {

constexpr std::array FAULT_SIGNALS = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
// Each ends the process at once while the box is up.
constexpr std::array STOP_SIGNALS = {SIGINT, SIGTERM, SIGHUP};
constexpr const char* CRASH_TITLE = "hhahahah";
constexpr const char* CRASH_TEXT = "We are very pleased to see our intro crash";

// The fault handlers run here on the main thread, so that a stack overflow
// can still be reported. Other threads have no alternate stack of ours: a
// fault there is handled on the thread's own stack.
alignas(16) std::array<std::byte, 64 * 1024> alternate_stack;

pthread_t main_thread;
pid_t main_thread_id = 0;
int park_signal = 0;  // a real-time signal, chosen at install

// Set by the first crash on any thread; a second one ends the process at once.
std::atomic<bool> reporting{false};
std::atomic<bool> body_running{false};
std::atomic<int> box_limit_ms{CRASH_BOX_SECONDS * 1000};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

// The box helper; the hook to show goes down `box_request`, and `box_gone`
// reads as ended once the helper, the only holder of its other end, is gone.
pid_t box_helper = -1;
int box_request = -1;
int box_gone = -1;

std::array<struct sigaction, FAULT_SIGNALS.size()> previous_fault_actions;
struct sigaction previous_park_action;

[[noreturn]] void end_process() {
  if (box_helper > 0) {
    kill(box_helper, SIGKILL);
  }
  pending_files_remove_all();
  _exit(CRASH_EXIT_STATUS);
}

void set_handler(int signal, void (*handler)(int), struct sigaction* previous, int flags = 0) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_ONSTACK | flags;
  sigaction(signal, &action, previous);
}

sigset_t stop_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal : STOP_SIGNALS) {
    sigaddset(&signals, signal);
  }
  return signals;
}

long milliseconds_now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

// --- the helper process -------------------------------------------------

[[noreturn]] void serve_box(pid_t parent, int requests) {
  // Gone with the program, even when that is killed outright.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) {
    _exit(0);
  }
  // Whoever reads the program's output should not wait for this copy too.
  const int nothing = open("/dev/null", O_RDWR);
  dup2(nothing, STDIN_FILENO);
  dup2(nothing, STDOUT_FILENO);
  if (nothing > STDERR_FILENO) {
    close(nothing);
  }
  MessageBoxHook hook = nullptr;
  std::size_t got = 0;
  while (got < sizeof hook) {
    const ssize_t count = read(requests, reinterpret_cast<char*>(&hook) + got, sizeof hook - got);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      _exit(0);  // the program has ended or needs no box
    }
    got += static_cast<std::size_t>(count);
  }
  hook(CRASH_TITLE, CRASH_TEXT);
  _exit(0);
}

void start_box_helper() {
  int requests[2];
  int gone[2];
  if (pipe2(requests, O_CLOEXEC) != 0) {
    return;
  }
  if (pipe2(gone, O_CLOEXEC) != 0) {
    close(requests[0]);
    close(requests[1]);
    return;
  }
  const pid_t parent = getpid();
  const pid_t helper = fork();
  if (helper == 0) {
    close(requests[1]);
    close(gone[0]);
    serve_box(parent, requests[0]);  // keeps gone[1] open until it ends
  }
  close(requests[0]);
  close(gone[1]);
  if (helper < 0) {
    close(requests[1]);
    close(gone[0]);
    return;
  }
  box_helper = helper;
  box_request = requests[1];
  box_gone = gone[0];
}

void stop_box_helper() {
  if (box_helper <= 0) {
    return;
  }
  close(box_request);
  close(box_gone);
  waitpid(box_helper, nullptr, 0);
  box_helper = -1;
  box_request = -1;
  box_gone = -1;
}

// Returns once the helper has ended (the box was answered, or could not be
// shown) or the box limit has passed.
void show_box_for_a_while() {
  // A helper that has gone must not end the process with SIGPIPE instead.
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
  const MessageBoxHook hook = platform_message_box_hook();
  if (box_helper <= 0 || write(box_request, &hook, sizeof hook) != static_cast<ssize_t>(sizeof hook)) {
    return;
  }
  const long deadline = milliseconds_now() + box_limit_ms.load();
  for (long left = deadline - milliseconds_now(); left > 0; left = deadline - milliseconds_now()) {
    pollfd gone{box_gone, POLLIN, 0};
    const int ready = poll(&gone, 1, static_cast<int>(left));
    if (ready > 0 || (ready < 0 && errno != EINTR)) {
      return;
    }
  }
}

// --- the crash path -----------------------------------------------------

void on_stop_signal(int) { end_process(); }

// The main thread stays here while another thread reports, able to take a
// stop signal or a second fault sent to the process.
void on_park(int) {
  sigset_t waiting;
  sigfillset(&waiting);
  for (int signal : STOP_SIGNALS) {
    sigdelset(&waiting, signal);
  }
  for (int signal : FAULT_SIGNALS) {
    sigdelset(&waiting, signal);
  }
  for (;;) {
    sigsuspend(&waiting);
  }
}

[[noreturn]] void report_crash() {
  platform_write_message(CRASH_TITLE, CRASH_TEXT);
  for (int signal : STOP_SIGNALS) {
    set_handler(signal, on_stop_signal, nullptr);
  }
  // Threads of the sound library block them; this one must take them.
  const sigset_t stops = stop_signals();
  pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
  if (gettid() != main_thread_id && body_running.load()) {
    pthread_kill(main_thread, park_signal);
  }
  pending_files_remove_all();
  show_box_for_a_while();
  end_process();
}

void on_fault(int) {
  if (reporting.exchange(true)) {
    end_process();
  }
  report_crash();
}

void install_handlers() {
  main_thread = pthread_self();
  main_thread_id = gettid();
  park_signal = SIGRTMIN;
  stack_t stack{};
  stack.ss_sp = alternate_stack.data();
  stack.ss_size = alternate_stack.size();
  sigaltstack(&stack, nullptr);
  for (std::size_t i = 0; i < FAULT_SIGNALS.size(); ++i) {
    // Not blocked in their own handler: a fault on the crash path ends it.
    set_handler(FAULT_SIGNALS[i], on_fault, &previous_fault_actions[i], SA_NODEFER);
  }
  set_handler(park_signal, on_park, &previous_park_action);
}

void remove_handlers() {
  for (std::size_t i = 0; i < FAULT_SIGNALS.size(); ++i) {
    sigaction(FAULT_SIGNALS[i], &previous_fault_actions[i], nullptr);
  }
  sigaction(park_signal, &previous_park_action, nullptr);
}

}  // namespace

void platform_set_crash_box_limit(double seconds) { box_limit_ms = static_cast<int>(seconds * 1000); }

int platform_run_with_crash_handler(int (*body)()) {
  start_box_helper();
  install_handlers();
  body_running = true;
  try {
    const int status = body();
    body_running = false;
    remove_handlers();
    stop_box_helper();
    return status;
  } catch (...) {
    if (reporting.exchange(true)) {
      on_park(0);  // another thread is reporting its crash
    }
    // Nothing is stuck here, unlike after a fault: keep what was printed.
    std::fflush(stdout);
    report_crash();
  }
}
