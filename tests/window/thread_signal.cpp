// thread_signal PID NAME SIGNAL: sends the signal (a number) to one thread of
// the process, the first whose name (/proc/PID/task/TID/comm) starts with
// NAME, as a fault on that thread would raise it; NAME "main" is the main
// thread. Status 1 when no thread has such a name.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/syscall.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: thread_signal PID NAME SIGNAL\n");
    return 2;
  }
  const std::string pid = argv[1];
  const std::string wanted = argv[2];
  const int signal = std::atoi(argv[3]);
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + pid + "/task", error)) {
    const std::string tid = task.path().filename().string();
    std::string name;
    std::getline(std::ifstream(task.path() / "comm"), name);
    if (wanted == "main" ? tid == pid : name.rfind(wanted, 0) == 0) {
      return syscall(SYS_tgkill, std::atoi(pid.c_str()), std::atoi(tid.c_str()), signal) == 0 ? 0 : 1;
    }
  }
  std::fprintf(stderr, "thread_signal: no thread named %s* in process %s\n", wanted.c_str(), pid.c_str());
  return 1;
}
