#pragma once

#include <cstddef>
#include <span>
#include <string>

// A file that appears whole or not at all: it is written under a hidden
// temporary name beside its place (".NAME.XXXXXX") and renamed over it only
// once complete, so a reader of `path` sees the old file (or none) until then.
//
// The temporary file goes on every ending of the process but SIGKILL: when it
// is discarded or dropped uncommitted, on the crash path
// (pending_files_remove_all), and on every signal that would end the process
// at once. A leftover of a SIGKILL keeps its hidden name with its random part:
// no later run takes it up or renames it.
class PendingFile {
 public:
  PendingFile() = default;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  PendingFile(PendingFile&& other) noexcept;
  PendingFile& operator=(PendingFile&& other) noexcept;
  // Removes the temporary file unless it was committed.
  ~PendingFile();

  // Creates the temporary file with the permissions a new file would get. On
  // failure (also when `path` is a directory) the result has no temporary
  // file and `error` says why. The first one makes every signal whose default
  // action ends the process, and that nobody handles or ignores yet, remove
  // the temporary files first and then end the process as it would have.
  static PendingFile create(const std::string& path, std::string& error);

  const std::string& path() const { return path_; }
  // Where a writer that opens the file by its name writes; empty when
  // creation failed.
  const std::string& temporary_path() const { return temporary_path_; }

  // Appends the bytes. False when any could not be written, with the
  // system's reason in `error` ("No space left on device").
  bool write(std::span<const std::byte> bytes, std::string& error);

  // Gives the file the mode of the file it replaces (a new one keeps the
  // umask's), flushes it to the disk and renames it to `path`. On failure
  // the temporary file is removed, `path` is as it was and `error` says why.
  bool commit(std::string& error);

  // Removes the temporary file now.
  void discard();

 private:
  std::string path_;
  std::string temporary_path_;
  int descriptor_ = -1;
  int slot_ = -1;  // its entry in the table the signal handlers read
};

// Removes every temporary file not yet committed, with async-signal-safe
// calls only: for the crash path.
void pending_files_remove_all();
