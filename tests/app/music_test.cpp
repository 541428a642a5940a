/*
 * Tests music start-up against a scratch directory that becomes the working directory, with audio
 * output sent to a raw file of floats. SetUp routes audio to out.raw and clears recorded messages.
 * TearDown closes the music, releases the blob the music kept and nulls the song, so each test
 * starts without one. Silence or sound is judged by reading what the audio file has received.
 */
#include "app/music.h"
#include "tests/support/disk_audio.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/tracker_module.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// 1024 x 2 floats, 8192 bytes: the amount the tests treat as one written audio buffer.
constexpr std::uintmax_t BYTES_PER_BUFFER = 1024 * 2 * sizeof(float);

// SDL's disk driver announces itself on standard error when it opens; that
// notice is the test set-up's, not the demo's.
std::string without_disk_driver_notice(const std::string& text) {
  // Lines are cut after each newline and kept whole with it. A last line without a newline is kept
  // as it is. Only lines that start with "CRITICAL: " are dropped.
  std::string kept;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string line = text.substr(start, end - start);
    if (line.rfind("CRITICAL: ", 0) != 0) {
      kept += line;
    }
    start = end;
  }
  return kept;
}

class MusicTest : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(directory / "data");
    audio_file = directory / "out.raw";
    use_disk_audio(audio_file);
    clear_recorded_messages();
  }
  void TearDown() override {
    music_close();
    asset_release(music_blob);
    music_song = nullptr;
  }

  // The relative path works because the fixture has entered the scratch directory.
  static AssetBlob load_module_file(const std::vector<uint8_t>& bytes) {
    std::ofstream("data/kelvra.mod", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return asset_load(asset_source, "data/kelvra.mod");
  }

  // Declared before directory: members initialise in declaration order, and directory reads
  // scratch.path().
  const ScratchDirectory scratch{"music", ScratchDirectory::enter};
  const std::filesystem::path directory = scratch.path();
  std::filesystem::path audio_file;
};

TEST_F(MusicTest, MissingModuleLeavesTheSoundSystemAlone) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // No file has been written, so start and resume both report 0 and nothing is printed.
  EXPECT_EQ(music_start(asset_load(asset_source, "data/kelvra.mod")), 0);
  EXPECT_EQ(music_resume(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(recorded_messages().empty());
  // The disk driver creates its file as soon as the output opens.
  EXPECT_FALSE(std::filesystem::exists(audio_file));
  EXPECT_EQ(music_song, nullptr);
}

TEST_F(MusicTest, WithoutASoundDeviceOneLineSaysTheShowRunsSilent) {
  const AssetBlob blob = load_module_file(make_tracker_module());
  // Each driver that fails to open still lets start report 1, while resume reports 0. music_close
  // between drivers lets the next one start afresh.
  for (const char* driver : FAILING_AUDIO_DRIVERS) {
    use_failing_audio_driver(driver, directory);
    testing::internal::CaptureStderr();
    EXPECT_EQ(music_start(blob), 1) << driver;
    EXPECT_EQ(music_resume(), 0) << driver;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "tuk: no sound device; the show runs silent\n") << driver;
    music_close();
  }
  // Removes the variable from the environment left for later tests.
  unsetenv("ALSA_CONFIG_PATH");
}

TEST_F(MusicTest, PlaysTheModuleFromMemoryOnceResumed) {
  const AssetBlob blob = load_module_file(make_tracker_module());
  ASSERT_GT(blob.size, 0);
  EXPECT_EQ(music_start(blob), 1);
  EXPECT_EQ(music_blob.data, blob.data);  // played from the loaded bytes, kept
  EXPECT_EQ(music_blob.size, blob.size);
  EXPECT_NE(music_song, nullptr);

  // The song starts before its channel is paused, and by then the audio
  // thread may have mixed it into a buffer it has not written yet, so silence
  // is looked for from two buffers past what the file held then.
  const std::size_t first_paused = (std::filesystem::file_size(audio_file) + 2 * BYTES_PER_BUFFER) / sizeof(float);
  // Waits, for up to 5000, until four more buffers lie past that point, then reads them.
  ASSERT_TRUE(wait_for_file_size(audio_file, first_paused * sizeof(float) + 4 * BYTES_PER_BUFFER, 5000));
  const std::vector<float> while_paused = read_disk_audio(audio_file, first_paused);
  EXPECT_FALSE(is_audible(while_paused));

  EXPECT_EQ(music_resume(), 1);
  // Sound is looked for only after everything read while paused, once eight more buffers exist.
  const std::size_t resumed_at = first_paused + while_paused.size();
  ASSERT_TRUE(wait_for_file_size(audio_file, resumed_at * sizeof(float) + 8 * BYTES_PER_BUFFER, 5000));
  EXPECT_TRUE(is_audible(read_disk_audio(audio_file, resumed_at)));
}

TEST_F(MusicTest, RejectedModuleRunsSilentAndIsNamedOnceWithTheReason) {
  const std::string text = "no tracker would call this a module";
  const AssetBlob blob = load_module_file(std::vector<uint8_t>(text.begin(), text.end()));
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // A rejected module still opens the output (start and resume report 1) but leaves no song, so
  // the file fills with silence. The driver's notice is filtered from the error stream before
  // comparing.
  EXPECT_EQ(music_start(blob), 1);
  EXPECT_EQ(music_song, nullptr);
  EXPECT_EQ(music_resume(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(without_disk_driver_notice(testing::internal::GetCapturedStderr()),
            "tuk: kelvra.mod: not a module that can be played: error loading file\n");
  EXPECT_TRUE(recorded_messages().empty());

  ASSERT_TRUE(wait_for_file_size(audio_file, 8 * BYTES_PER_BUFFER, 5000));
  EXPECT_FALSE(is_audible(read_disk_audio(audio_file)));
}

TEST_F(MusicTest, EmptyModuleFileIsNamedAndLeavesTheSoundSystemAlone) {
  const AssetBlob blob = load_module_file({});
  testing::internal::CaptureStderr();
  // An empty file stops before the output opens: start reports 0 and no audio file appears.
  EXPECT_EQ(music_start(blob), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "tuk: kelvra.mod: not a module that can be played: the file is empty\n");
  EXPECT_EQ(music_song, nullptr);
  EXPECT_FALSE(std::filesystem::exists(audio_file));
}

}  // namespace
