#pragma once

#include <string>

// A file that appears whole or not at all: it is written under a temporary
// name beside its place and renamed over it only once complete, so a reader
// of `path` sees the old file (or none) until then.
class PendingFile {
 public:
  PendingFile() = default;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  PendingFile(PendingFile&& other) noexcept;
  PendingFile& operator=(PendingFile&& other) noexcept;
  // Removes the temporary file unless it was committed.
  ~PendingFile();

  // Creates the temporary file, hidden beside `path`, with the permissions a
  // new file would get. On failure (also when `path` is a directory) the
  // result has no temporary file and `error` says why.
  static PendingFile create(const std::string& path, std::string& error);

  const std::string& path() const { return path_; }
  // Where to write; empty when creation failed.
  const std::string& temporary_path() const { return temporary_path_; }

  // Flushes the written file to the disk and renames it to `path`. On failure
  // the temporary file is removed and `error` says why.
  bool commit(std::string& error);

  // Removes the temporary file now.
  void discard();

 private:
  std::string path_;
  std::string temporary_path_;
};
