#include "platform/crash_handler.h"
#include "platform/message_box.h"
#include "platform/pending_file.h"
#include "tests/support/scratch_directory.h"

#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cfenv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Bodies that end in each way the handler must catch. The faults are real
// processor faults, not raised signals.

int throws_runtime_error() { throw std::runtime_error("boom"); }

int throws_int() { throw 42; }

void write_to_a_protected_page() {
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  *static_cast<volatile int*>(page) = 1;
}

int writes_to_a_protected_page() {
  write_to_a_protected_page();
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

// A box that stays open a while, as one a user reads does. The main thread
// bodies below end normally as soon as they see it open: while another
// thread's crash is being reported, that must not happen. The box is shown by
// another process, so the flag lives in memory both share.
std::atomic<bool>& box_open =
    *new (mmap(nullptr, sizeof(std::atomic<bool>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0))
        std::atomic<bool>(false);

void write_stderr(const std::string& text) { static_cast<void>(write(STDERR_FILENO, text.data(), text.size())); }

void say_box_shown(const char* title, const char* text) {
  write_stderr(std::string("box: ") + title + ": " + text + "\n");
}

void box_read_for_a_while(const char* title, const char* text) {
  say_box_shown(title, text);
  box_open = true;
  std::this_thread::sleep_for(300ms);
}

void box_that_faults(const char* title, const char* text) {
  say_box_shown(title, text);
  write_to_a_protected_page();
}

// Nobody ever answers it.
void box_left_open(const char* title, const char* text) {
  say_box_shown(title, text);
  for (;;) {
    pause();
  }
}

// The process that crashed gets the signal while its box is up.
template <int SIGNAL>
void box_interrupted(const char* title, const char* text) {
  say_box_shown(title, text);
  kill(getppid(), SIGNAL);
  for (;;) {
    pause();
  }
}

int returns_when_a_box_opens() {
  for (int i = 0; i < 1000 && !box_open; ++i) {
    std::this_thread::sleep_for(10ms);
  }
  return 0;
}

int faults_on_a_worker_thread() {
  std::thread(write_to_a_protected_page).detach();
  return returns_when_a_box_opens();
}

void fault_in_audio_callback(void*, Uint8*, int) { write_to_a_protected_page(); }

int faults_in_the_audio_callback() {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    return 2;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = 44100;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 2;
  wanted.samples = 1024;
  wanted.callback = fault_in_audio_callback;
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (device == 0) {
    return 3;
  }
  SDL_PauseAudioDevice(device, 0);
  return returns_when_a_box_opens();
}

void fault() { write_to_a_protected_page(); }

int faults_in_an_exit_handler() {
  std::atexit(fault);
  std::exit(0);
}

void say_exit_handler_ran() { write_stderr("exit handler ran\n"); }

struct CrashCase {
  const char* what;
  int (*body)();
  MessageBoxHook box = box_read_for_a_while;
  double box_limit = CRASH_BOX_SECONDS;
};
void PrintTo(const CrashCase& c, std::ostream* out) { *out << c.what; }

// Runs the body under the handler in a death-test child. An exit handler
// shows whether the process ended the normal way.
[[noreturn]] void run_in_child(const CrashCase& c) {
  platform_set_message_box_hook(c.box);
  platform_set_crash_box_limit(c.box_limit);
  std::atexit(say_exit_handler_ran);
  std::exit(platform_run_with_crash_handler(c.body));
}

int count_lines(const std::string& text, const std::string& line) {
  std::istringstream lines(text);
  int count = 0;
  for (std::string next; std::getline(lines, next);) {
    count += next == line;
  }
  return count;
}

// The message once on standard error, the box once, no exit handler.
bool reported_once(const std::string& errors) {
  const std::string message = "hhahahah: We are very pleased to see our intro crash";
  return count_lines(errors, message) == 1 && count_lines(errors, "box: " + message) == 1 &&
         count_lines(errors, "exit handler ran") == 0;
}

class CrashHandler : public testing::TestWithParam<CrashCase> {
 protected:
  static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_P(CrashHandler, ShowsTheCrashMessageOnceAndEndsAtOnceWithTheCrashStatus) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EXIT(run_in_child(GetParam()), testing::ExitedWithCode(CRASH_EXIT_STATUS), testing::Truly(reported_once));
  // A hang would end only at the box limit, which these cases leave at a minute.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
}

INSTANTIATE_TEST_SUITE_P(
    EveryWayToCrash, CrashHandler,
    testing::Values(
        CrashCase{"RuntimeError", throws_runtime_error}, CrashCase{"ThrownInt", throws_int},
        CrashCase{"Segv", writes_to_a_protected_page}, CrashCase{"Bus", reads_past_the_end_of_a_mapped_file},
        CrashCase{"Fpe", divides_by_zero_with_the_trap_enabled}, CrashCase{"Ill", executes_an_illegal_instruction},
        CrashCase{"StackOverflow", overflows_the_stack}, CrashCase{"WorkerThread", faults_on_a_worker_thread},
        CrashCase{"AudioCallback", faults_in_the_audio_callback}, CrashCase{"ExitHandler", faults_in_an_exit_handler},
        CrashCase{"FaultInTheBox", writes_to_a_protected_page, box_that_faults},
        CrashCase{"FaultInTheBoxAfterAWorkerThread", faults_on_a_worker_thread, box_that_faults},
        CrashCase{"BoxNeverAnswered", writes_to_a_protected_page, box_left_open, 0.5},
        CrashCase{"BoxNeverAnsweredAfterTheAudioThread", faults_in_the_audio_callback, box_left_open, 0.5},
        CrashCase{"SigtermWhileTheBoxIsUp", writes_to_a_protected_page, box_interrupted<SIGTERM>},
        CrashCase{"SigintWhileTheBoxIsUp", faults_on_a_worker_thread, box_interrupted<SIGINT>},
        CrashCase{"SighupWhileTheBoxIsUp", faults_in_the_audio_callback, box_interrupted<SIGHUP>},
        CrashCase{"SigtermWhileTheAudioThreadsBoxIsUp", faults_in_the_audio_callback, box_interrupted<SIGTERM>},
        CrashCase{"SecondFaultWhileTheBoxIsUp", faults_on_a_worker_thread, box_interrupted<SIGSEGV>}),
    [](const testing::TestParamInfo<CrashCase>& param) { return param.param.what; });

// The crash path removes what is being written; the line still comes first.
const char* pending_path = nullptr;
int faults_while_writing_a_file() {
  std::string error;
  static PendingFile file = PendingFile::create(pending_path, error);
  write_to_a_protected_page();
  return 0;
}

TEST(CrashHandlerFiles, TemporaryFilesAreRemovedOnTheCrashPath) {
  // Forked where it stands, so that the child writes where this test looks.
  GTEST_FLAG_SET(death_test_style, "fast");
  const ScratchDirectory scratch("crash");
  const std::string path = (scratch.path() / "show.mp4").string();
  pending_path = path.c_str();
  EXPECT_EXIT(run_in_child({"WhileWritingAFile", faults_while_writing_a_file}),
              testing::ExitedWithCode(CRASH_EXIT_STATUS), testing::Truly(reported_once));
  EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
  GTEST_FLAG_SET(death_test_style, "threadsafe");
}

// The box's helper is this process's only child.
int kills_the_box_helper_then_faults() {
  std::ifstream children("/proc/self/task/" + std::to_string(gettid()) + "/children");
  pid_t helper = 0;
  if (!(children >> helper)) {
    return 3;
  }
  kill(helper, SIGKILL);
  waitpid(helper, nullptr, 0);
  write_to_a_protected_page();
  return 0;
}

bool line_without_a_box(const std::string& errors) {
  return count_lines(errors, "hhahahah: We are very pleased to see our intro crash") == 1 &&
         errors.find("box: ") == std::string::npos && count_lines(errors, "exit handler ran") == 0;
}

TEST(CrashHandlerWithoutABox, AHelperThatHasGoneStillLeavesTheLineAndTheCrashStatus) {
  EXPECT_EXIT(run_in_child({"HelperGone", kills_the_box_helper_then_faults}),
              testing::ExitedWithCode(CRASH_EXIT_STATUS), testing::Truly(line_without_a_box));
}

int returns_seven() { return 7; }

TEST(CrashHandlerQuiet, ANormalEndPassesTheStatusThroughWithoutAMessage) {
  int boxes = 0;
  static int* counter = &boxes;
  const MessageBoxHook previous = platform_set_message_box_hook([](const char*, const char*) { ++*counter; });
  EXPECT_EQ(platform_run_with_crash_handler(returns_seven), 7);
  platform_set_message_box_hook(previous);
  EXPECT_EQ(boxes, 0);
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
