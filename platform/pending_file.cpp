#include "platform/pending_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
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

}  // namespace

PendingFile::PendingFile(PendingFile&& other) noexcept
    : path_(std::move(other.path_)), temporary_path_(std::exchange(other.temporary_path_, {})) {}

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
  if (this != &other) {
    discard();
    path_ = std::move(other.path_);
    temporary_path_ = std::exchange(other.temporary_path_, {});
  }
  return *this;
}

PendingFile::~PendingFile() { discard(); }

PendingFile PendingFile::create(const std::string& path, std::string& error) {
  PendingFile file;
  file.path_ = path;
  const std::filesystem::path place(path);
  std::error_code unknown;
  if (std::filesystem::is_directory(place, unknown)) {
    // The rename at the end would fail: better said before any work.
    error = path + " is a directory";
    return file;
  }
  std::string pattern = (place.parent_path() / ("." + place.filename().string() + ".XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int descriptor = ::mkstemp(name.data());
  if (descriptor < 0) {
    error = system_error("cannot write in " +
                         (place.parent_path().empty() ? std::string(".") : place.parent_path().string()));
    return file;
  }
  ::fchmod(descriptor, new_file_mode());
  ::close(descriptor);
  file.temporary_path_ = name.data();
  return file;
}

bool PendingFile::commit(std::string& error) {
  const int descriptor = ::open(temporary_path_.c_str(), O_RDONLY | O_CLOEXEC);
  const bool flushed = descriptor >= 0 && ::fsync(descriptor) == 0;
  if (!flushed) {
    error = system_error("cannot flush " + path_);
  }
  if (descriptor >= 0) {
    ::close(descriptor);
  }
  if (flushed && std::rename(temporary_path_.c_str(), path_.c_str()) != 0) {
    error = system_error("cannot rename the finished file to " + path_);
  } else if (flushed) {
    temporary_path_.clear();
    return true;
  }
  discard();
  return false;
}

void PendingFile::discard() {
  if (!temporary_path_.empty()) {
    ::unlink(temporary_path_.c_str());
    temporary_path_.clear();
  }
}
