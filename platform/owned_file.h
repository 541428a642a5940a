#pragma once

#include <cstdio>
#include <memory>

// A C stdio file that closes itself.
struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using OwnedFile = std::unique_ptr<std::FILE, FileClose>;
