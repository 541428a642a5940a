#include "platform/crash_handler.h"
#include "tests/support/recorded_messages.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cfenv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <stdexcept>

namespace {

// Bodies that end in each way the handler must catch. The faults are real
// processor faults, not raised signals.

int throws_runtime_error() { throw std::runtime_error("boom"); }

int throws_int() { throw 42; }

int writes_to_a_protected_page() {
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  *static_cast<volatile int*>(page) = 1;
  return 0;
}

int reads_past_the_end_of_a_mapped_file() {
  FILE* file = std::tmpfile();
  void* mapped = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fileno(file), 0);  // the file is empty
  return *static_cast<volatile const int*>(mapped);
}

int divides_by_zero_with_the_trap_enabled() {
  feenableexcept(FE_DIVBYZERO);
  volatile double zero = 0.0;
  volatile double quotient = 1.0 / zero;
  return static_cast<int>(quotient);
}

int executes_an_illegal_instruction() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_trap();  // ud2
#else
  std::raise(SIGILL);
#endif
  return 0;
}

// Each call keeps its own frame alive, so the stack overflows long before
// the (unreachable) limit.
volatile int recursion_limit = 1 << 30;
int recurse(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (depth >= recursion_limit) {
    return 0;
  }
  return recurse(depth + 1) + frame[0];
}
int overflows_the_stack() { return recurse(0); }

int returns_seven() { return 7; }

// Runs the body under the handler in a child process; the child ends with the
// handler's status when exactly the crash box was recorded, else with 99.
[[noreturn]] void run_and_check_box(int (*body)()) {
  clear_recorded_messages();
  const int status = platform_run_with_crash_handler(body);
  const auto& boxes = recorded_messages();
  const bool shown = boxes.size() == 1 && boxes[0].title == "hhahahah" &&
                     boxes[0].text == "We are very pleased to see our intro crash";
  std::_Exit(shown ? status : 99);
}

struct CrashCase {
  const char* what;
  int (*body)();
};
void PrintTo(const CrashCase& c, std::ostream* out) { *out << c.what; }

class CrashHandler : public testing::TestWithParam<CrashCase> {
 protected:
  static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_P(CrashHandler, ShowsTheCrashMessageAndEndsWithAFailureStatus) {
  // The message also goes to standard error, title first.
  EXPECT_EXIT(run_and_check_box(GetParam().body), testing::ExitedWithCode(CRASH_EXIT_STATUS),
              "hhahahah: We are very pleased to see our intro crash");
}

INSTANTIATE_TEST_SUITE_P(EveryWayToCrash, CrashHandler,
                         testing::Values(CrashCase{"RuntimeError", throws_runtime_error},
                                         CrashCase{"ThrownInt", throws_int},
                                         CrashCase{"Segv", writes_to_a_protected_page},
                                         CrashCase{"Bus", reads_past_the_end_of_a_mapped_file},
                                         CrashCase{"Fpe", divides_by_zero_with_the_trap_enabled},
                                         CrashCase{"Ill", executes_an_illegal_instruction},
                                         CrashCase{"StackOverflow", overflows_the_stack}),
                         [](const testing::TestParamInfo<CrashCase>& param) { return param.param.what; });

TEST(CrashHandlerQuiet, ANormalEndPassesTheStatusThroughWithoutAMessage) {
  clear_recorded_messages();
  EXPECT_EQ(platform_run_with_crash_handler(returns_seven), 7);
  EXPECT_TRUE(recorded_messages().empty());
}

void sentinel_handler(int) {}

TEST(CrashHandlerQuiet, TheFormerHandlersAreBackAfterwards) {
  struct sigaction sentinel {};
  sentinel.sa_handler = sentinel_handler;
  std::array<struct sigaction, 4> saved{};
  const int signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
  for (int i = 0; i < 4; ++i) {
    sigaction(signals[i], &sentinel, &saved[i]);
  }

  platform_run_with_crash_handler(returns_seven);

  for (int i = 0; i < 4; ++i) {
    struct sigaction current {};
    sigaction(signals[i], &saved[i], &current);
    EXPECT_EQ(current.sa_handler, sentinel_handler) << "signal " << signals[i];
  }
}

}  // namespace
