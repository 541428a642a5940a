/*
 * Builds a unique directory name from the prefix and the running gtest's name, creates it with
 * mkdtemp, and optionally makes it the working directory. The destructor goes back to the earlier
 * working directory first, then removes the whole tree.
 */
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <stdexcept>
#include <string>
#include <system_error>

ScratchDirectory::ScratchDirectory(std::string_view prefix, Enter enter_it) {
  std::string name = "tuk_" + std::string(prefix);
  if (const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info(); test != nullptr) {
    name += "_" + std::string(test->name());
  }
  // Parameterised tests' names hold a slash.
  for (char& c : name) {
    // A slash left in would make mkdtemp look for a parent directory that does not exist.
    c = c == '/' ? '_' : c;
  }
  std::string pattern = (std::filesystem::temp_directory_path() / (name + "_XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a directory like " + pattern);
  }
  path_ = pattern;
  if (enter_it == enter) {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  if (!previous_.empty()) {
    std::filesystem::current_path(previous_, ignored);
  }
  // Errors go into `ignored` rather than throwing, as a destructor must not throw.
  std::filesystem::remove_all(path_, ignored);
}
