#include "platform/pending_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int file_count(const std::filesystem::path& directory) {
  return static_cast<int>(std::distance(std::filesystem::directory_iterator(directory), {}));
}

class PendingFileTest : public testing::Test {
 protected:
  void SetUp() override {
    directory =
        std::filesystem::temp_directory_path() / ("tuk_pending_" + std::to_string(::getpid()) + "_" +
                                                  testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(directory);
    path = (directory / "show.mp4").string();
  }
  void TearDown() override { std::filesystem::remove_all(directory); }

  std::filesystem::path directory;
  std::string path;
};

TEST_F(PendingFileTest, WrittenBesideAndRenamedOverThePlaceWhenCommitted) {
  std::ofstream(path) << "the old recording";
  const mode_t previous_mask = ::umask(022);
  std::string error;
  PendingFile file = PendingFile::create(path, error);
  ::umask(previous_mask);
  ASSERT_NE(file.temporary_path(), "") << error;
  EXPECT_EQ(std::filesystem::path(file.temporary_path()).parent_path(), directory);
  EXPECT_EQ(std::filesystem::path(file.temporary_path()).filename().string().front(), '.');
  std::ofstream(file.temporary_path()) << "the new recording";
  EXPECT_EQ(read_text(path), "the old recording");

  ASSERT_TRUE(file.commit(error)) << error;
  EXPECT_EQ(read_text(path), "the new recording");
  EXPECT_EQ(file_count(directory), 1);
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0644u);
}

TEST_F(PendingFileTest, LeftUncommittedItGoesAndThePlaceIsUntouched) {
  std::ofstream(path) << "the old recording";
  {
    std::string error;
    PendingFile file = PendingFile::create(path, error);
    ASSERT_NE(file.temporary_path(), "") << error;
    std::ofstream(file.temporary_path()) << "half a recording";
    EXPECT_EQ(file_count(directory), 2);
  }
  EXPECT_EQ(read_text(path), "the old recording");
  EXPECT_EQ(file_count(directory), 1);
}

TEST_F(PendingFileTest, PlaceThatCannotTakeItIsNamedInTheError) {
  std::string error;
  PendingFile file = PendingFile::create("/nonexistent/tuk/show.mp4", error);
  EXPECT_EQ(file.temporary_path(), "");
  EXPECT_EQ(error, "cannot write in /nonexistent/tuk: No such file or directory");

  std::filesystem::create_directory(path);
  file = PendingFile::create(path, error);
  EXPECT_EQ(file.temporary_path(), "");
  EXPECT_EQ(error, path + " is a directory");
  EXPECT_EQ(file_count(directory), 1);
}

}  // namespace
