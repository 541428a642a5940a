/*
 * Tests PendingFile, which writes a new file under a hidden temporary name in the target's own
 * directory and puts it in place only on commit. Each test works in a fresh scratch directory with
 * show.mp4 as the target. It checks what is visible on disk through read_text, names_in and
 * mode_of: before commit the old content stays, and after commit only the target name remains,
 * holding the new content. Other tests cover file modes, removal when left uncommitted, a failing
 * write, cleanup on signals and on the crash path, and the error text for targets that cannot be
 * used.
 */
#include "platform/pending_file.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file);
  // Reads the whole file into a string; a file that cannot be opened reads as empty.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> names_in(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  // Sorted so that comparisons do not depend on the order the directory lists its entries in.
  std::sort(names.begin(), names.end());
  return names;
}

mode_t mode_of(const std::string& path) {
  struct stat status {};
  // Keeps the permission bits together with setuid, setgid and sticky; returns 0 if stat fails,
  // which none of the expected modes equals.
  return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Views the string's characters as bytes without copying, so the string must outlive the span.
std::span<const std::byte> bytes_of(const std::string& text) { return std::as_bytes(std::span(text)); }

class PendingFileTest : public testing::Test {
 protected:
  void SetUp() override { path = (directory / "show.mp4").string(); }

  PendingFile create() {
    std::string error;
    PendingFile file = PendingFile::create(path, error);
    // An empty temporary path marks a failed create, and error then holds the reason.
    EXPECT_NE(file.temporary_path(), "") << error;
    return file;
  }

  const ScratchDirectory scratch{"pending"};
  const std::filesystem::path directory = scratch.path();
  std::string path;
};

TEST_F(PendingFileTest, WrittenBesideAndRenamedOverThePlaceWhenCommitted) {
  std::ofstream(path) << "the old recording";
  // The umask is set to 022 only around create and restored at once, so create alone runs under
  // it.
  const mode_t previous_mask = ::umask(022);
  PendingFile file = create();
  ::umask(previous_mask);
  EXPECT_EQ(std::filesystem::path(file.temporary_path()).parent_path(), directory);
  // The leading dot hides the temporary file, and keeping it in the target's directory lets commit
  // rename it over the target.
  EXPECT_EQ(std::filesystem::path(file.temporary_path()).filename().string().front(), '.');
  std::string error;
  ASSERT_TRUE(file.write(bytes_of("the new "), error)) << error;
  ASSERT_TRUE(file.write(bytes_of("recording"), error)) << error;
  // Before commit the target still holds its old content.
  EXPECT_EQ(read_text(path), "the old recording");

  ASSERT_TRUE(file.commit(error)) << error;
  EXPECT_EQ(read_text(path), "the new recording");
  // After the rename no temporary name is left beside the target.
  EXPECT_EQ(names_in(directory), std::vector<std::string>{"show.mp4"});
}

TEST_F(PendingFileTest, NewFileTakesTheUmasksModeAndAReplacedOneKeepsItsOwn) {
  struct Case {
    bool replaces;
    mode_t old_mode;
    mode_t expected;
  };
  // A new file gets 0666 under umask 022, which is 0644; a replaced file keeps its previous mode
  // whatever the umask is.
  for (const Case& c : {Case{false, 0, 0644}, Case{true, 0600, 0600}, Case{true, 0640, 0640}, Case{true, 0755, 0755}}) {
    // Each case starts without the target, so the first case really creates it.
    std::filesystem::remove(path);
    if (c.replaces) {
      std::ofstream(path) << "old";
      ::chmod(path.c_str(), c.old_mode);
    }
    const mode_t previous_mask = ::umask(022);
    PendingFile file = create();
    ::umask(previous_mask);
    std::string error;
    ASSERT_TRUE(file.write(bytes_of("new"), error) && file.commit(error)) << error;
    EXPECT_EQ(mode_of(path), c.expected) << "old mode " << std::oct << c.old_mode;
  }
}

TEST_F(PendingFileTest, LeftUncommittedItGoesAndThePlaceIsUntouched) {
  std::ofstream(path) << "the old recording";
  {
    PendingFile file = create();
    std::string error;
    ASSERT_TRUE(file.write(bytes_of("half a recording"), error)) << error;
    // The target plus the temporary file being written.
    EXPECT_EQ(names_in(directory).size(), 2u);
  }
  // Leaving the block destroyed the PendingFile without a commit.
  EXPECT_EQ(read_text(path), "the old recording");
  EXPECT_EQ(names_in(directory), std::vector<std::string>{"show.mp4"});
}

TEST_F(PendingFileTest, WriteThatDoesNotFitSaysWhyAndLeavesTheOldFile) {
  std::ofstream(path) << "the old recording";
  // The disk "fills up" after 4 kB: a write past the limit fails with EFBIG
  // once the signal it would raise is ignored.
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  PendingFile file = create();
  // The limit is lowered only after create, so creating the file is not affected; the hard limit
  // is kept.
  const rlimit small{4096, saved.rlim_max};
  ::setrlimit(RLIMIT_FSIZE, &small);
  std::string error;
  // 10000 bytes is more than the 4096-byte limit.
  const bool written = file.write(bytes_of(std::string(10000, 'x')), error);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(written);
  // The system's text for EFBIG.
  EXPECT_EQ(error, "File too large");
  // discard removes the temporary file explicitly, since there was no commit.
  file.discard();
  EXPECT_EQ(read_text(path), "the old recording");
  EXPECT_EQ(names_in(directory), std::vector<std::string>{"show.mp4"});
}

TEST_F(PendingFileTest, EverySignalThatEndsTheProcessRemovesTheTemporaryFileFirst) {
  std::ofstream(path) << "the old recording";
  // By default every one of these signals ends the process; the child must still die of that same
  // signal, after its temporary file has gone.
  for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGABRT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXFSZ, SIGXCPU,
                     SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSYS, SIGTRAP, SIGRTMIN, SIGRTMAX}) {
    // EXPECT_EXIT runs the block in a child process; the endless pause means only the signal can
    // end it.
    EXPECT_EXIT(
        {
          PendingFile file = create();
          std::string error;
          static_cast<void>(file.write(bytes_of("half a recording"), error));
          // Not from inside, as raise would be: as another process sends it.
          ::kill(::getpid(), signal);
          for (;;) {
            ::pause();
          }
        },
        testing::KilledBySignal(signal), "")
        << strsignal(signal);
    // Checked in the parent once the child has died.
    EXPECT_EQ(names_in(directory), std::vector<std::string>{"show.mp4"}) << strsignal(signal);
  }
  EXPECT_EQ(read_text(path), "the old recording");
}

TEST_F(PendingFileTest, CrashPathRemovesWhatIsPendingAndNothingCommitted) {
  const std::string other = (directory / "moment.png").string();
  std::string error;
  PendingFile committed = create();
  ASSERT_TRUE(committed.write(bytes_of("finished"), error) && committed.commit(error)) << error;
  PendingFile pending = PendingFile::create(other, error);
  ASSERT_NE(pending.temporary_path(), "") << error;

  // Removes the uncommitted moment.png temporary, but show.mp4 was already committed and must stay
  // with its content.
  pending_files_remove_all();
  EXPECT_EQ(names_in(directory), std::vector<std::string>{"show.mp4"});
  EXPECT_EQ(read_text(path), "finished");
}

TEST_F(PendingFileTest, PlaceThatCannotTakeItIsNamedInTheError) {
  std::string error;
  PendingFile file = PendingFile::create("/nonexistent/tuk/show.mp4", error);
  EXPECT_EQ(file.temporary_path(), "");
  // The error names the parent directory that cannot be written, not the file.
  EXPECT_EQ(error, "cannot write in /nonexistent/tuk: No such file or directory");

  // A directory at the target path itself gets a message of its own, and nothing is created beside
  // it.
  std::filesystem::create_directory(path);
  file = PendingFile::create(path, error);
  EXPECT_EQ(file.temporary_path(), "");
  EXPECT_EQ(error, path + " is a directory");
  EXPECT_EQ(names_in(directory), std::vector<std::string>{"show.mp4"});
}

}  // namespace
