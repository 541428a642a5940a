/*
 * Checks the film reader against short generated AVI files: one opened with a picture size gives
 * the picture reached at a time as `WIDTH * HEIGHT` 32-bit pixels, reports its length, and can be
 * rewound and asked again. The sound reader gives the whole track as interleaved stereo floats at
 * the asked rate. A film that is missing, unreadable or without pictures makes open return null
 * and set the error text to a message from `FILM_MESSAGES`.
 */
#include "platform/film_frames.h"
#include "tests/support/film_messages.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/video_fixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Half a second of red, then half a second of blue, at 10 pictures a second.
constexpr VideoSegment RED_THEN_BLUE[] = {{5, 0xFF0000}, {5, 0x0000FF}};
// Times are in nanoseconds: the one-second film's length is expected near 1e9, so `500 * MS` is
// the half-second mark.
constexpr uint64_t MS = 1'000'000;
constexpr int WIDTH = 40;
constexpr int HEIGHT = 30;

// The picture's centre is mostly red (true) or mostly blue (false), give or
// take the JPEG coding.
bool red_at_centre(std::span<const uint32_t> picture) {
  // The centre pixel: row 15, column 20, so index 15 * 40 + 20 = 620; red sits in bits 16 to 23
  // and blue in the low byte.
  const uint32_t p = picture[(HEIGHT / 2) * WIDTH + WIDTH / 2];
  const int red = static_cast<int>((p >> 16) & 0xFF);
  const int blue = static_cast<int>(p & 0xFF);
  // A gap under 150 would mean a blend or grey, not one of the two colours; the failure prints the
  // pixel and the test goes on.
  EXPECT_TRUE(std::abs(red - blue) > 150) << std::hex << p;
  return red > blue;
}

// `scratch` is declared before `directory`, which reads its path during construction, so the two
// must stay in this order.
class FilmFramesTest : public testing::Test {
 protected:
  void SetUp() override { film = directory / "film.avi"; }

  const ScratchDirectory scratch{"film"};
  const std::filesystem::path directory = scratch.path();
  std::filesystem::path film;
};

TEST_F(FilmFramesTest, EachTimeShowsThePictureItHasReachedAtTheAskedSize) {
  ASSERT_TRUE(make_test_video(film, RED_THEN_BLUE));
  FilmFramesHandle frames = film_frames_open(film.c_str(), WIDTH, HEIGHT);
  ASSERT_NE(frames, nullptr);
  // One second within 1 ms: 10 pictures at 10 a second.
  EXPECT_NEAR(static_cast<double>(film_frames_length(frames.get())), 1e9, 1e6);
  // Pictures start every 100 ms; the fifth (blue) at 500 ms.
  for (int pass = 0; pass < 2; ++pass) {
    const std::span<const uint32_t> first = film_frames_picture_at(frames.get(), 0);
    ASSERT_EQ(first.size(), static_cast<std::size_t>(WIDTH * HEIGHT));
    EXPECT_TRUE(red_at_centre(first)) << "pass " << pass;
    // 499 ms still falls in the fifth picture, which started at 400 ms.
    EXPECT_TRUE(red_at_centre(film_frames_picture_at(frames.get(), 499 * MS))) << "pass " << pass;
    EXPECT_FALSE(red_at_centre(film_frames_picture_at(frames.get(), 500 * MS))) << "pass " << pass;
    // A time past the end gives the last picture, which is blue.
    EXPECT_FALSE(red_at_centre(film_frames_picture_at(frames.get(), 5000 * MS))) << "pass " << pass;
    // The second pass checks that after rewinding, earlier times can be asked again from the
    // start.
    film_frames_rewind(frames.get());
  }
}

TEST_F(FilmFramesTest, SoundTrackIsReadWholeAtTheAskedRateInStereo) {
  ASSERT_TRUE(make_test_video(film, RED_THEN_BLUE));
  const std::vector<float> sound = film_sound_read(film.c_str(), 48000);
  // One second of the fixture's tone, left and right alike.
  EXPECT_NEAR(static_cast<double>(sound.size()), 2 * 48000.0, 2 * 480.0);
  float peak = 0;
  for (std::size_t i = 0; i + 1 < sound.size(); i += 2) {
    EXPECT_EQ(sound[i], sound[i + 1]) << "frame " << i / 2;
    peak = std::max(peak, std::fabs(sound[i]));
  }
  // A peak above 0.1 shows the track is not silence.
  EXPECT_GT(peak, 0.1f);
}

TEST_F(FilmFramesTest, MissingOrUnplayableFilmGivesNothingAndSaysWhy) {
  // A file that starts like an AVI but cannot be demuxed; the expected messages tell it apart from
  // a missing file.
  std::ofstream(directory / "noise.avi") << "RIFF, but nothing a demuxer could read";
  struct Case {
    std::filesystem::path path;
    std::string error;
  };
  for (const Case& c :
       {Case{directory / "missing.avi", FILM_MESSAGES.missing}, Case{directory / "noise.avi", FILM_MESSAGES.noise}}) {
    std::string error;
    EXPECT_EQ(film_frames_open(c.path.c_str(), WIDTH, HEIGHT, &error), nullptr) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
    // On failure the sound reader gives an empty vector, with no error text.
    EXPECT_TRUE(film_sound_read(c.path.c_str(), 48000).empty()) << c.path;
  }
}

TEST_F(FilmFramesTest, FilmWithoutSoundOrWithoutPicturesGivesNothingOfThatKindAtOnce) {
  const std::filesystem::path silent = directory / "silent.avi";
  const std::filesystem::path sound_only = directory / "sound.avi";
  ASSERT_TRUE(
      run_writing_pipeline("videotestsrc num-buffers=10 ! video/x-raw,width=64,height=48,framerate=10/1 ! "
                           "jpegenc ! avimux ! filesink location=" +
                           silent.string()));
  ASSERT_TRUE(run_writing_pipeline(
      "audiotestsrc num-buffers=10 ! audio/x-raw,format=S16LE,rate=8000,channels=1 ! avimux ! filesink location=" +
      sound_only.string()));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_NE(film_frames_open(silent.c_str(), WIDTH, HEIGHT), nullptr);
  EXPECT_TRUE(film_sound_read(silent.c_str(), 48000).empty());
  std::string error;
  EXPECT_EQ(film_frames_open(sound_only.c_str(), WIDTH, HEIGHT, &error), nullptr);
  EXPECT_EQ(error, FILM_MESSAGES.no_pictures);
  EXPECT_FALSE(film_sound_read(sound_only.c_str(), 48000).empty());
  // All four calls together must finish within 5 s, so a missing stream is reported without
  // waiting on it.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
}

}  // namespace
