// Where the film is read by our own AVI reader, its sound track plays
// through an SDL audio device of its own.
#include "platform/media.h"
#include "tests/support/disk_audio.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/video_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Unless a test picks another, films play on SDL's dummy audio driver: on a
// machine without a sound card the default one has ALSA explain that on
// standard error for every film opened.
[[maybe_unused]] const bool dummy_audio = (use_dummy_audio_unless_chosen(), true);

constexpr VideoSegment ONE_SECOND[] = {{10, 0xFF0000}};

// Crossings of zero going up, per second of stereo samples at `rate`.
double rising_crossings_per_second(std::span<const float> stereo, int rate) {
  int crossings = 0;
  std::size_t first = 0, last = 0;
  for (std::size_t i = 2; i < stereo.size(); i += 2) {
    if (stereo[i - 2] < 0 && stereo[i] >= 0) {
      first = crossings == 0 ? i : first;
      last = i;
      ++crossings;
    }
  }
  return crossings > 1 ? (crossings - 1) * static_cast<double>(rate) / static_cast<double>((last - first) / 2) : 0;
}

TEST(MediaAviSoundTest, TheSoundTrackPlaysOnAnAudioDeviceAndStopsWithTheFilm) {
  const ScratchDirectory scratch("media_avi", ScratchDirectory::enter);
  ASSERT_TRUE(make_test_video("film.avi", ONE_SECOND));
  const std::filesystem::path played = scratch.path() / "played.raw";
  use_disk_audio(played);
  {
    MediaPlayerHandle player = media_open("film.avi");
    ASSERT_FALSE(media_failed(player.get())) << media_error(player.get());
    media_rewind(player.get());
    media_run(player.get());
    media_wait_for_completion(player.get());
  }
  // The fixture's tone, 440 Hz at 8 kHz: SDL's disk device takes the film's
  // own rate in stereo floats.
  const std::vector<float> sound = read_disk_audio(played);
  ASSERT_TRUE(is_audible(sound));
  EXPECT_NEAR(rising_crossings_per_second(sound, 8000), 440, 5);
  std::size_t audible = 0;
  for (std::size_t i = 0; i < sound.size(); i += 2) {
    audible += std::fabs(sound[i]) > 0.01f && sound[i] == sound[i + 1];
  }
  // About the second of sound the film holds, on both sides (the rest of
  // what the device wrote is silence).
  EXPECT_GT(audible, 8000u * 8 / 10);
  EXPECT_LT(audible, 8000u * 11 / 10);
}

TEST(MediaAviSoundTest, WithoutSoundTheDeviceIsNeverOpened) {
  const ScratchDirectory scratch("media_avi", ScratchDirectory::enter);
  ASSERT_TRUE(make_test_video("film.avi", ONE_SECOND));
  const std::filesystem::path played = scratch.path() / "played.raw";
  use_disk_audio(played);
  MediaPlayerHandle player = media_open("film.avi", MediaAudio::none);
  media_rewind(player.get());
  media_run(player.get());
  media_wait_for_completion(player.get());
  EXPECT_FALSE(std::filesystem::exists(played));
}

}  // namespace
