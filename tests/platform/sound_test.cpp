/*
 * Tests the sound module by sending its output to SDL's disk audio driver, which writes the mixed
 * stream to a raw file of floats that the tests read back. A test starts the device, loads a
 * tracker module built by a helper, and plays the song or pauses a channel. It then waits for the
 * file to grow and checks whether the part it reads back is audible. TearDown closes the device so
 * that each test starts over. Failure tests use drivers that cannot open, and expect zero returns
 * with nothing printed or recorded; the render test checks that the offline renderer repeats its
 * samples.
 */
#include "platform/sound.h"
#include "platform/sound_render.h"
#include "tests/support/disk_audio.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/tracker_module.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int RATE = 44100;
constexpr int CHANNELS = 32;
// One buffer is 1024 frames of two float channels, 8192 bytes; waits and offsets are counted in
// buffers.
constexpr std::uintmax_t BYTES_PER_BUFFER = 1024 * 2 * sizeof(float);

class SoundTest : public testing::Test {
 protected:
  void SetUp() override {
    audio_file = directory / "out.raw";
    // Messages left by an earlier test would break the checks that none were recorded.
    clear_recorded_messages();
  }
  // Runs even after a failed assertion, so the next test does not begin with an open device.
  void TearDown() override { sound_close(); }
  const ScratchDirectory scratch{"sound"};
  const std::filesystem::path directory = scratch.path();
  std::filesystem::path audio_file;
};

TEST_F(SoundTest, PausedSongIsSilentAndResumedSongIsHeard) {
  use_disk_audio(audio_file);
  ASSERT_EQ(sound_start(RATE, CHANNELS), 1);
  const auto module = make_tracker_module();
  SoundSong* song = sound_load_song(module.data(), static_cast<int>(module.size()));
  ASSERT_NE(song, nullptr);
  EXPECT_EQ(sound_play_song(song), 1);
  // Pausing channel 0 must silence the song.
  EXPECT_EQ(sound_set_channel_paused(0, 1), 1);

  // By the pause the audio thread may have mixed the song into a buffer it
  // has not written yet, so silence is looked for from two buffers past what
  // the file held then.
  const std::size_t first_paused = (std::filesystem::file_size(audio_file) + 2 * BYTES_PER_BUFFER) / sizeof(float);
  // Waits up to five seconds for four more buffers past that point, so the stretch read back as
  // silent has some length.
  ASSERT_TRUE(wait_for_file_size(audio_file, first_paused * sizeof(float) + 4 * BYTES_PER_BUFFER, 5000));
  const std::vector<float> while_paused = read_disk_audio(audio_file, first_paused);
  EXPECT_FALSE(is_audible(while_paused));

  EXPECT_EQ(sound_set_channel_paused(0, 0), 1);
  // The read resumes where the silent part ended; the sound after resuming must be heard within
  // eight buffers.
  const std::size_t resumed_at = first_paused + while_paused.size();
  ASSERT_TRUE(wait_for_file_size(audio_file, resumed_at * sizeof(float) + 8 * BYTES_PER_BUFFER, 5000));
  EXPECT_TRUE(is_audible(read_disk_audio(audio_file, resumed_at)));
}

TEST_F(SoundTest, OnlyTheOpenedChannelsExist) {
  use_disk_audio(audio_file);
  ASSERT_EQ(sound_start(RATE, CHANNELS), 1);
  EXPECT_EQ(sound_set_channel_paused(CHANNELS - 1, 1), 1);
  // Index 32 is one past the last channel and -1 is before the first; both must return 0.
  EXPECT_EQ(sound_set_channel_paused(CHANNELS, 1), 0);
  EXPECT_EQ(sound_set_channel_paused(-1, 1), 0);
}

TEST_F(SoundTest, WithoutAnAudioDeviceEverythingFailsQuietly) {
  // Each failing driver in turn, with stderr captured, so neither the terminal nor the message log
  // may receive anything.
  for (const char* driver : FAILING_AUDIO_DRIVERS) {
    use_failing_audio_driver(driver, directory);
    testing::internal::CaptureStderr();
    EXPECT_EQ(sound_start(RATE, CHANNELS), 0) << driver;
    const auto module = make_tracker_module();
    SoundSong* song = sound_load_song(module.data(), static_cast<int>(module.size()));
    // Whatever came back from the load, playing it must return 0 while no device is open.
    EXPECT_EQ(sound_play_song(song), 0) << driver;
    EXPECT_EQ(sound_set_channel_paused(0, 0), 0) << driver;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << driver;
    EXPECT_TRUE(recorded_messages().empty()) << driver;
    // Closed inside the loop so the next driver starts from nothing.
    sound_close();
  }
  // Cleared so later tests do not run with this ALSA setting.
  unsetenv("ALSA_CONFIG_PATH");
}

TEST_F(SoundTest, RejectedModuleLeavesTheOutputSilentWithoutAWord) {
  use_disk_audio(audio_file);
  ASSERT_EQ(sound_start(RATE, CHANNELS), 1);
  const std::string not_a_module = "this is plain text, not a tracker module";
  testing::internal::CaptureStderr();
  SoundSong* song = sound_load_song(not_a_module.data(), static_cast<int>(not_a_module.size()));
  EXPECT_EQ(song, nullptr);
  EXPECT_EQ(sound_play_song(song), 0);
  // Channels still answer after a rejected load.
  EXPECT_EQ(sound_set_channel_paused(0, 0), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(recorded_messages().empty());

  // With no song playing, the first four buffers must all be silent.
  ASSERT_TRUE(wait_for_file_size(audio_file, 4 * BYTES_PER_BUFFER, 5000));
  EXPECT_FALSE(is_audible(read_disk_audio(audio_file)));
}

TEST_F(SoundTest, StartsAgainAfterClose) {
  use_disk_audio(audio_file);
  ASSERT_EQ(sound_start(RATE, CHANNELS), 1);
  sound_close();
  // After close the channels are gone, so pausing fails until the next start.
  EXPECT_EQ(sound_set_channel_paused(0, 0), 0);
  ASSERT_EQ(sound_start(RATE, CHANNELS), 1);
  const auto module = make_tracker_module();
  EXPECT_EQ(sound_play_song(sound_load_song(module.data(), static_cast<int>(module.size()))), 1);
}

// std::exit runs static destructors while the audio thread may be decoding;
// the songs must outlive the device.
TEST_F(SoundTest, ExitWhilePlayingEndsCleanly) {
  // The threadsafe style re-executes the test binary for the child instead of forking this process
  // as it is.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        use_disk_audio(audio_file);
        setenv("SDL_DISKAUDIODELAY", "0", 1);  // keep the callback busy all the time
        // The directory is this child's own (its TearDown never runs); a
        // step that fails ends the child with a status of its own.
        const auto fail = [&](int status) {
          // Neither TearDown nor the fixture's destructor runs after _Exit, so the child removes
          // the directory itself.
          std::filesystem::remove_all(directory);
          std::_Exit(status);
        };
        if (sound_start(RATE, CHANNELS) != 1) {
          // Exit statuses 2, 3 and 4 tell which step failed, since anything other than 0 fails the
          // check.
          fail(2);
        }
        const auto module = make_tracker_module();
        if (sound_play_song(sound_load_song(module.data(), static_cast<int>(module.size()))) != 1) {
          fail(3);
        }
        if (!wait_for_file_size(audio_file, 4 * BYTES_PER_BUFFER, 5000)) {
          fail(4);
        }
        std::filesystem::remove_all(directory);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

TEST(SoundRenderTest, RendersTheSameSamplesEveryTimeFromTheStart) {
  const auto module = make_tracker_module();
  // Two separate renderers over the same module bytes.
  SoundRenderHandle first = sound_render_open(module.data(), module.size());
  SoundRenderHandle second = sound_render_open(module.data(), module.size());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // 4800 stereo frames, 9600 floats: a tenth of a second at 48000 Hz.
  std::vector<float> a(2 * 4800);
  std::vector<float> b(a.size());
  // The return value is the count of frames, here all of the request.
  EXPECT_EQ(sound_render_read(first.get(), 48000, a), 4800u);
  EXPECT_EQ(sound_render_read(second.get(), 48000, b), 4800u);
  EXPECT_TRUE(is_audible(a));
  EXPECT_EQ(a, b);
  // Further on it differs, and rewinding brings the start back.
  sound_render_read(first.get(), 48000, b);
  EXPECT_NE(a, b);
  sound_render_rewind(first.get());
  sound_render_read(first.get(), 48000, b);
  EXPECT_EQ(a, b);
  // Ten bytes are too few to be read as a module, so open returns null.
  EXPECT_EQ(sound_render_open(module.data(), 10), nullptr);
}

}  // namespace
