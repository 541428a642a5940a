/*
 * Tests the video player by building a short synthetic clip, opening it, and attaching static
 * callbacks that record each picture it presents. Each pass is timed with a rewind, run and wait
 * sequence. Shown keeps its record in static members because the output takes plain function
 * pointers, so SetUp clears it and a test playing several passes clears it again before each pass.
 * A pass must take about the clip's real length, and absent or broken files must fail with an
 * error and end every wait at once.
 */
#include "platform/media.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/video_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Ten frames at ten per second make a one-second clip, so the timing checks accept 0.8 s and up
// and the picture checks ask for at least half of these frames.
constexpr int FIXTURE_FRAMES = 10;  // one second at 10 pictures per second
constexpr VideoSegment RED_SECOND[] = {{FIXTURE_FRAMES, 0xFF0000}};

// What the player handed out; the output functions cannot capture.
struct Shown {
  static inline int pictures = 0;
  static inline int pumps = 0;
  static inline int width = 0, height = 0, stride = 0;
  // centre is overwritten by every picture and so ends as the last picture's middle pixel.
  static inline uint8_t centre[4] = {};
  // Set only on the first picture of a pass, so with centre it shows how a pass began and how it
  // ended.
  static inline uint8_t first_centre[4] = {};

  static void present(const uint8_t* bgrx, int w, int h, int stride_bytes) {
    ++pictures;
    width = w;
    height = h;
    stride = stride_bytes;
    // Row h/2 times the stride in bytes, plus column w/2 times 4 bytes per BGRx pixel; for 64 x 48
    // with stride 256 that is 24*256 + 32*4 = 6272.
    std::copy_n(bgrx + (h / 2) * stride_bytes + (w / 2) * 4, 4, centre);
    if (pictures == 1) {
      std::copy_n(centre, 4, first_centre);
    }
  }
  static void pump() { ++pumps; }
  // The pixel copies are left alone: once pictures is back at zero, the next picture overwrites
  // both of them.
  static void reset() { pictures = pumps = width = height = stride = 0; }
};

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class MediaTest : public testing::Test {
 protected:
  void SetUp() override {
    // The tests open relative data/ paths, so the data folder is made inside the scratch directory
    // the fixture enters.
    std::filesystem::create_directories(directory / "data");
    Shown::reset();
  }

  // Plays one pass as the finale does; returns its length in seconds.
  static double play_once(MediaPlayer* player) {
    const auto start = std::chrono::steady_clock::now();
    // Rewinding first makes a pass after an earlier one start again at the first frame, which the
    // replay test depends on.
    media_rewind(player);
    media_run(player);
    media_wait_for_completion(player);
    return seconds_since(start);
  }

  // Declared before directory because members are built in declaration order and directory reads
  // from it.
  const ScratchDirectory scratch{"media", ScratchDirectory::enter};
  const std::filesystem::path directory = scratch.path();
};

TEST_F(MediaTest, PlaysTheFileInRealTimeShowingItsPictures) {
  ASSERT_TRUE(make_test_video("data/dance.avi", RED_SECOND));
  MediaPlayerHandle player = media_open("data/dance.avi");
  media_set_video_output(player.get(), {Shown::present, Shown::pump});
  EXPECT_EQ(Shown::pictures, 0);  // prerolled, nothing shown yet
  EXPECT_FALSE(media_failed(player.get()));
  EXPECT_EQ(media_error(player.get()), "");

  const double seconds = play_once(player.get());
  EXPECT_GE(seconds, 0.8);
  EXPECT_LT(seconds, 5.0);
  EXPECT_GE(Shown::pictures, FIXTURE_FRAMES / 2);
  // At least one pump for each picture shown.
  EXPECT_GE(Shown::pumps, Shown::pictures);
  EXPECT_EQ(Shown::width, 64);
  EXPECT_EQ(Shown::height, 48);
  // The stride may carry padding, so only a lower bound of four bytes per pixel is checked.
  EXPECT_GE(Shown::stride, 64 * 4);
  // BGRx red, give or take the JPEG coding.
  EXPECT_LT(Shown::centre[0], 40);
  EXPECT_LT(Shown::centre[1], 40);
  EXPECT_GT(Shown::centre[2], 215);
}

TEST_F(MediaTest, WithoutSoundThePicturesKeepTheirPace) {
  ASSERT_TRUE(make_test_video("data/dance.avi", RED_SECOND));
  MediaPlayerHandle player = media_open("data/dance.avi", MediaAudio::none);
  media_set_video_output(player.get(), {Shown::present, Shown::pump});
  const double seconds = play_once(player.get());
  EXPECT_GE(seconds, 0.8);
  EXPECT_LT(seconds, 5.0);
  EXPECT_GE(Shown::pictures, FIXTURE_FRAMES / 2);
}

TEST_F(MediaTest, ReplaysFromTheStartAfterTheEnd) {
  // Green for the first three pictures, blue after: every pass must begin green.
  constexpr VideoSegment GREEN_THEN_BLUE[] = {{3, 0x00FF00}, {FIXTURE_FRAMES - 3, 0x0000FF}};
  ASSERT_TRUE(make_test_video("data/dance.avi", GREEN_THEN_BLUE));
  MediaPlayerHandle player = media_open("data/dance.avi");
  media_set_video_output(player.get(), {Shown::present, Shown::pump});
  for (int pass = 0; pass < 3; ++pass) {
    Shown::reset();
    const double seconds = play_once(player.get());
    EXPECT_GE(seconds, 0.8) << "pass " << pass;
    EXPECT_GE(Shown::pictures, FIXTURE_FRAMES / 2) << "pass " << pass;
    // Byte 1 of BGRx is green and byte 0 is blue: the first picture must be green and the last one
    // blue.
    EXPECT_GT(Shown::first_centre[1], 215) << "pass " << pass << " began green";
    EXPECT_LT(Shown::first_centre[0], 40) << "pass " << pass;
    EXPECT_GT(Shown::centre[0], 215) << "pass " << pass << " ended blue";
    EXPECT_LT(Shown::centre[1], 40) << "pass " << pass;
  }
}

TEST_F(MediaTest, WithoutAnOutputThePicturesAreDropped) {
  ASSERT_TRUE(make_test_video("data/dance.avi", RED_SECOND));
  MediaPlayerHandle player = media_open("data/dance.avi");
  // With no output set, the pass still takes real time, and no picture reaches Shown.
  EXPECT_GE(play_once(player.get()), 0.8);
  EXPECT_EQ(Shown::pictures, 0);
}

TEST_F(MediaTest, MissingOrUnplayableFileEndsEveryWaitAtOnce) {
  // Five failure kinds: an absent path, text that is not a video, zero bytes, 64 KiB of zero
  // bytes, and a directory.
  std::ofstream("data/noise.avi") << "RIFF, but nothing a demuxer could read";
  std::ofstream("data/empty.avi").close();
  std::ofstream("data/zeros.avi") << std::string(64 * 1024, '\0');
  std::filesystem::create_directory("data/directory.avi");
  for (const char* path :
       {"data/missing.avi", "data/noise.avi", "data/empty.avi", "data/zeros.avi", "data/directory.avi"}) {
    Shown::reset();
    MediaPlayerHandle player = media_open(path);
    media_set_video_output(player.get(), {Shown::present, Shown::pump});
    EXPECT_TRUE(media_failed(player.get())) << path;
    EXPECT_NE(media_error(player.get()), "") << path;
    for (int pass = 0; pass < 2; ++pass) {
      // Under 0.5 s, half the clip's length, shows the wait did not play anything; the second pass
      // shows the player stays failed.
      EXPECT_LT(play_once(player.get()), 0.5) << path << " pass " << pass;
    }
    EXPECT_EQ(Shown::pictures, 0) << path;
  }
}

}  // namespace
