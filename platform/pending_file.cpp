#include "platform/pending_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <utility>
#include <vector>

namespace {

std::string system_error(const std::string& what) { return what + ": " + std::strerror(errno); }

// The mode bits the process's umask leaves for a new file.
mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

// The temporary files not yet committed, by absolute path, where a signal
// handler can read them: fixed storage, an entry published only once its
// path is complete.
struct LiveFile {
  std::atomic<bool> taken{false};
  std::atomic<bool> live{false};
  std::array<char, PATH_MAX> path{};
};
std::array<LiveFile, 8> live_files;
static_assert(std::atomic<bool>::is_always_lock_free);

// The entry now holding `path`, or -1 when the table is full or the path too long.
int publish(const std::string& path) {
  if (path.size() >= PATH_MAX) {
    return -1;
  }
  for (std::size_t i = 0; i < live_files.size(); ++i) {
    LiveFile& entry = live_files[i];
    if (!entry.taken.exchange(true)) {
      std::memcpy(entry.path.data(), path.c_str(), path.size() + 1);
      entry.live.store(true);
      return static_cast<int>(i);
    }
  }
  return -1;
}

void withdraw(int slot) {
  if (slot >= 0) {
    live_files[static_cast<std::size_t>(slot)].live.store(false);
    live_files[static_cast<std::size_t>(slot)].taken.store(false);
  }
}

// Signals whose default action is not to end the process, and those that
// cannot be caught.
constexpr std::array HARMLESS_SIGNALS = {SIGKILL,  SIGSTOP, SIGCHLD, SIGCONT, SIGURG,
                                         SIGWINCH, SIGTSTP, SIGTTIN, SIGTTOU};

void on_ending_signal(int signal) {
  pending_files_remove_all();
  struct sigaction original {};
  original.sa_handler = SIG_DFL;
  sigemptyset(&original.sa_mask);
  sigaction(signal, &original, nullptr);
  // Blocked while this handler runs: delivered on return, with its default action.
  raise(signal);
}

void remove_files_on_ending_signals() {
  for (int signal = 1; signal <= SIGRTMAX; ++signal) {
    if (std::find(HARMLESS_SIGNALS.begin(), HARMLESS_SIGNALS.end(), signal) != HARMLESS_SIGNALS.end()) {
      continue;
    }
    struct sigaction current {};
    // Some numbers are the C library's own and refused; handled or ignored ones are someone else's.
    if (sigaction(signal, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0 ||
        current.sa_handler != SIG_DFL) {
      continue;
    }
    struct sigaction action {};
    action.sa_handler = on_ending_signal;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
}

}  // namespace

void pending_files_remove_all() {
  for (LiveFile& entry : live_files) {
    if (entry.live.load()) {
      ::unlink(entry.path.data());
    }
  }
}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : path_(std::move(other.path_)),
      temporary_path_(std::exchange(other.temporary_path_, {})),
      descriptor_(std::exchange(other.descriptor_, -1)),
      slot_(std::exchange(other.slot_, -1)) {}

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
  if (this != &other) {
    discard();
    path_ = std::move(other.path_);
    temporary_path_ = std::exchange(other.temporary_path_, {});
    descriptor_ = std::exchange(other.descriptor_, -1);
    slot_ = std::exchange(other.slot_, -1);
  }
  return *this;
}

PendingFile::~PendingFile() { discard(); }

PendingFile PendingFile::create(const std::string& path, std::string& error) {
  static std::once_flag handlers_installed;
  std::call_once(handlers_installed, remove_files_on_ending_signals);

  PendingFile file;
  file.path_ = path;
  const std::filesystem::path place(path);
  std::error_code unknown;
  if (std::filesystem::is_directory(place, unknown)) {
    // The rename at the end would fail: better said before any work.
    error = path + " is a directory";
    return file;
  }
  const std::string pattern = (place.parent_path() / ("." + place.filename().string() + ".XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int descriptor = ::mkostemp(name.data(), O_CLOEXEC);
  if (descriptor < 0) {
    error = system_error("cannot write in " +
                         (place.parent_path().empty() ? std::string(".") : place.parent_path().string()));
    return file;
  }
  const int slot = publish(std::filesystem::absolute(name.data(), unknown).string());
  if (slot < 0) {
    ::unlink(name.data());
    ::close(descriptor);
    error = "cannot write " + path + ": too many files being written at once";
    return file;
  }
  ::fchmod(descriptor, new_file_mode());
  file.temporary_path_ = name.data();
  file.descriptor_ = descriptor;
  file.slot_ = slot;
  return file;
}

bool PendingFile::write(std::span<const std::byte> bytes, std::string& error) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      error = written < 0 ? std::strerror(errno) : "nothing could be written";
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return true;
}

bool PendingFile::commit(std::string& error) {
  struct stat replaced {};
  const bool replaces = ::stat(path_.c_str(), &replaced) == 0;
  if (replaces && ::fchmod(descriptor_, replaced.st_mode & 07777) != 0) {
    error = system_error("cannot give " + path_ + " the mode it had");
  } else if (::fsync(descriptor_) != 0) {
    error = system_error("cannot flush " + path_);
  } else if (::close(std::exchange(descriptor_, -1)) != 0) {
    error = system_error("cannot close " + path_);
  } else if (std::rename(temporary_path_.c_str(), path_.c_str()) != 0) {
    error = system_error("cannot rename the finished file to " + path_);
  } else {
    // Renamed first, then withdrawn: a signal in between removes nothing.
    withdraw(std::exchange(slot_, -1));
    temporary_path_.clear();
    return true;
  }
  discard();
  return false;
}

void PendingFile::discard() {
  if (descriptor_ >= 0) {
    ::close(std::exchange(descriptor_, -1));
  }
  if (!temporary_path_.empty()) {
    ::unlink(temporary_path_.c_str());
    temporary_path_.clear();
  }
  withdraw(std::exchange(slot_, -1));
}
