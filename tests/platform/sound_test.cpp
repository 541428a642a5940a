#include "platform/sound.h"
#include "platform/sound_render.h"
#include "tests/support/disk_audio.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/tracker_module.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int RATE = 44100;
constexpr int CHANNELS = 32;
constexpr std::uintmax_t BYTES_PER_BUFFER = 1024 * 2 * sizeof(float);

class SoundTest : public testing::Test {
 protected:
  void SetUp() override {
    directory =
        std::filesystem::temp_directory_path() / ("tuk_sound_" + std::to_string(::getpid()) + "_" +
                                                  testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(directory);
    audio_file = directory / "out.raw";
    clear_recorded_messages();
  }
  void TearDown() override {
    sound_close();
    std::filesystem::remove_all(directory);
  }
  std::filesystem::path directory;
  std::filesystem::path audio_file;
};

TEST_F(SoundTest, PausedSongIsSilentAndResumedSongIsHeard) {
  use_disk_audio(audio_file);
  ASSERT_EQ(sound_start(RATE, CHANNELS), 1);
  const auto module = make_tracker_module();
  SoundSong* song = sound_load_song(module.data(), static_cast<int>(module.size()));
  ASSERT_NE(song, nullptr);
  EXPECT_EQ(sound_play_song(song), 1);
  EXPECT_EQ(sound_set_channel_paused(0, 1), 1);

  ASSERT_TRUE(wait_for_file_size(audio_file, 4 * BYTES_PER_BUFFER, 5000));
  const std::size_t paused_samples = read_disk_audio(audio_file).size();
  EXPECT_FALSE(is_audible(read_disk_audio(audio_file)));

  EXPECT_EQ(sound_set_channel_paused(0, 0), 1);
  ASSERT_TRUE(wait_for_file_size(audio_file, 12 * BYTES_PER_BUFFER, 5000));
  EXPECT_TRUE(is_audible(read_disk_audio(audio_file, paused_samples)));
}

TEST_F(SoundTest, OnlyTheOpenedChannelsExist) {
  use_disk_audio(audio_file);
  ASSERT_EQ(sound_start(RATE, CHANNELS), 1);
  EXPECT_EQ(sound_set_channel_paused(CHANNELS - 1, 1), 1);
  EXPECT_EQ(sound_set_channel_paused(CHANNELS, 1), 0);
  EXPECT_EQ(sound_set_channel_paused(-1, 1), 0);
}

TEST_F(SoundTest, WithoutAnAudioDeviceEverythingFailsQuietly) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(sound_start(RATE, CHANNELS), 0);
  const auto module = make_tracker_module();
  SoundSong* song = sound_load_song(module.data(), static_cast<int>(module.size()));
  EXPECT_EQ(sound_play_song(song), 0);
  EXPECT_EQ(sound_set_channel_paused(0, 0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(recorded_messages().empty());
}

TEST_F(SoundTest, RejectedModuleLeavesTheOutputSilentWithoutAWord) {
  use_disk_audio(audio_file);
  ASSERT_EQ(sound_start(RATE, CHANNELS), 1);
  const std::string not_a_module = "this is plain text, not a tracker module";
  testing::internal::CaptureStderr();
  SoundSong* song = sound_load_song(not_a_module.data(), static_cast<int>(not_a_module.size()));
  EXPECT_EQ(song, nullptr);
  EXPECT_EQ(sound_play_song(song), 0);
  EXPECT_EQ(sound_set_channel_paused(0, 0), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(recorded_messages().empty());

  ASSERT_TRUE(wait_for_file_size(audio_file, 4 * BYTES_PER_BUFFER, 5000));
  EXPECT_FALSE(is_audible(read_disk_audio(audio_file)));
}

TEST_F(SoundTest, StartsAgainAfterClose) {
  use_disk_audio(audio_file);
  ASSERT_EQ(sound_start(RATE, CHANNELS), 1);
  sound_close();
  EXPECT_EQ(sound_set_channel_paused(0, 0), 0);
  ASSERT_EQ(sound_start(RATE, CHANNELS), 1);
  const auto module = make_tracker_module();
  EXPECT_EQ(sound_play_song(sound_load_song(module.data(), static_cast<int>(module.size()))), 1);
}

// std::exit runs static destructors while the audio thread may be decoding;
// the songs must outlive the device.
TEST_F(SoundTest, ExitWhilePlayingEndsCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        use_disk_audio(audio_file);
        setenv("SDL_DISKAUDIODELAY", "0", 1);  // keep the callback busy all the time
        sound_start(RATE, CHANNELS);
        const auto module = make_tracker_module();
        sound_play_song(sound_load_song(module.data(), static_cast<int>(module.size())));
        wait_for_file_size(audio_file, 4 * BYTES_PER_BUFFER, 5000);
        std::filesystem::remove_all(directory);  // this child's own; its TearDown never runs
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

TEST(SoundRenderTest, RendersTheSameSamplesEveryTimeFromTheStart) {
  const auto module = make_tracker_module();
  SoundRenderHandle first = sound_render_open(module.data(), module.size());
  SoundRenderHandle second = sound_render_open(module.data(), module.size());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  std::vector<float> a(2 * 4800);
  std::vector<float> b(a.size());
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
  EXPECT_EQ(sound_render_open(module.data(), 10), nullptr);
}

}  // namespace
