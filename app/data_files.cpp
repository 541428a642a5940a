/*
 * Prints a data file that cannot be used on standard error, by its base name.
 */
#include "app/data_files.h"

#include <cstdio>
#include <filesystem>

void data_report_unusable(const char* name, const std::string& why) {
  std::fprintf(stderr, "tuk: %s: %s\n", std::filesystem::path(name).filename().c_str(), why.c_str());
}
