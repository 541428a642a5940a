#pragma once

// A fresh directory of one test's own under the system's temporary
// directory, named after the prefix and the running test and made unique, so
// that tests running side by side never meet; removed with everything in it
// at the end. With `enter`, it is also the working directory while it lives.
#include <filesystem>
#include <string_view>

class ScratchDirectory {
 public:
  enum Enter { stay, enter };

  explicit ScratchDirectory(std::string_view prefix, Enter enter_it = stay);
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;  // the working directory to go back to, when entered
};
