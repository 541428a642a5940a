/*
 * Tests the encoder from start to end: it is opened for an mp4 or webm path, its picture buffer is
 * filled, and each picture is pushed with its interleaved stereo sound, then the encoder is
 * finished. The file is decoded with the media test helpers, and the container, codecs, size,
 * rates, picture count and end time are checked, as are the colours by PSNR and the tone in the
 * sound. Other cases check that an unwritable path is reported at open and makes every later push
 * and finish fail, that sound pushed in step with 60 pictures a second does not stall, and that a
 * stop request ends finish with "interrupted".
 */
#include "platform/encoder.h"
#include "tests/support/media_decode.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int WIDTH = 128;
constexpr int HEIGHT = 96;
constexpr int FPS = 10;
constexpr int RATE = 48000;
// At 10 a second, 20 frames last 2 s, the 2,000,000,000 ns end the decode must report.
constexpr int FRAMES = 20;  // a second of red, then a second of blue
constexpr uint32_t RED = 0xFFE01010;
constexpr uint32_t BLUE = 0xFF1010E0;
constexpr double TONE = 440;

EncoderSettings settings_for(EncoderFormat format, const std::filesystem::path& path) {
  EncoderSettings settings;
  settings.format = format;
  settings.path = path.string();
  settings.width = WIDTH;
  settings.height = HEIGHT;
  settings.fps = FPS;
  settings.sample_rate = RATE;
  return settings;
}

// Frame n's sound: the tone, continuing from the frame before.
std::vector<float> tone_for_frame(int frame) {
  std::vector<float> samples;
  // 48000 / 10 = 4800 sample frames per picture, so frame 2 covers samples 9600 to 14399 and the
  // phase carries on across frames; each value goes to both channels, 9600 floats in all.
  const int first = frame * RATE / FPS;
  for (int i = first; i < (frame + 1) * RATE / FPS; ++i) {
    const auto value = static_cast<float>(0.5 * std::sin(2 * M_PI * TONE * i / RATE));
    samples.push_back(value);
    samples.push_back(value);
  }
  return samples;
}

bool push_frame(Encoder* encoder, int frame) {
  const std::span<uint32_t> picture = encoder_picture(encoder);
  std::fill(picture.begin(), picture.end(), frame < FRAMES / 2 ? RED : BLUE);
  // The sound is pushed only after the picture has been accepted.
  return encoder_push_picture(encoder) && encoder_push_sound(encoder, tone_for_frame(frame));
}

class EncoderTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep the directories of concurrent runs and of separate
    // tests apart; TearDown removes the whole tree.
    directory =
        std::filesystem::temp_directory_path() / ("tuk_encoder_" + std::to_string(::getpid()) + "_" +
                                                  testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(directory);
  }
  void TearDown() override { std::filesystem::remove_all(directory); }

  std::filesystem::path directory;
};

TEST_F(EncoderTest, EachFormatHoldsItsCodecsPicturesAndSound) {
  struct Case {
    EncoderFormat format;
    const char* name;
    const char* container;
    const char* video;
    const char* audio;
  };
  const Case cases[] = {
      {EncoderFormat::mp4, "show.mp4", "video/quicktime", "video/x-h264", "audio/mpeg"},
      {EncoderFormat::webm, "show.webm", "video/webm", "video/x-vp9", "audio/x-opus"},
  };
  for (const Case& c : cases) {
    const std::filesystem::path file = directory / c.name;
    EncoderHandle encoder = encoder_open(settings_for(c.format, file));
    ASSERT_EQ(encoder_error(encoder.get()), "") << c.name;
    for (int frame = 0; frame < FRAMES; ++frame) {
      ASSERT_TRUE(push_frame(encoder.get(), frame)) << c.name << " frame " << frame;
    }
    ASSERT_TRUE(encoder_finish(encoder.get())) << c.name << ": " << encoder_error(encoder.get());
    encoder.reset();

    // 0.05 and 0.95 lie in the red second; 1.0 is the start of frame 10, the first blue picture,
    // and 1.95 is the last.
    const double times[] = {0.05, 0.95, 1.0, 1.95};
    const DecodedMedia media = decode_media(file, times);
    ASSERT_TRUE(media.ok) << c.name;
    EXPECT_EQ(media.container, c.container);
    EXPECT_EQ(media.video_format, c.video);
    EXPECT_EQ(media.audio_format, c.audio);
    EXPECT_EQ(media.width, WIDTH);
    EXPECT_EQ(media.height, HEIGHT);
    EXPECT_EQ(media.fps, FPS);
    EXPECT_EQ(media.sample_rate, RATE);
    EXPECT_EQ(media.channels, 2);
    EXPECT_EQ(media.picture_count, FRAMES) << c.name;
    EXPECT_EQ(media.pictures_end, 2'000'000'000u) << c.name;
    ASSERT_EQ(media.pictures.size(), 4u) << c.name;
    const std::vector<uint32_t> red(WIDTH * HEIGHT, RED);
    const std::vector<uint32_t> blue(WIDTH * HEIGHT, BLUE);
    // Above 35 dB allows for the codec's loss but not for a wrong colour or a shifted frame.
    EXPECT_GT(psnr(media.pictures[0].pixels, red), 35) << c.name;
    EXPECT_GT(psnr(media.pictures[1].pixels, red), 35) << c.name;
    EXPECT_GT(psnr(media.pictures[2].pixels, blue), 35) << c.name;
    EXPECT_GT(psnr(media.pictures[3].pixels, blue), 35) << c.name;
    // The tone all through, nothing much beside it.
    for (double from : {0.1, 1.0}) {
      // Windows of 0.8 s in each second: the 440 Hz power must be clearly present and more than
      // 100 times the power at 880 Hz.
      const double tone = tone_power(media.sound, RATE, TONE, from, from + 0.8);
      EXPECT_GT(tone, 0.01) << c.name << " at " << from;
      EXPECT_GT(tone, 100 * tone_power(media.sound, RATE, 2 * TONE, from, from + 0.8)) << c.name;
    }
  }
}

TEST_F(EncoderTest, FileThatCannotBeWrittenIsReportedAtTheStart) {
  // The file cannot be created under /proc; open still returns a handle, which carries the error.
  EncoderHandle encoder = encoder_open(settings_for(EncoderFormat::mp4, "/proc/tuk-encoder-test.mp4"));
  EXPECT_NE(encoder_error(encoder.get()), "");
  EXPECT_FALSE(push_frame(encoder.get(), 0));
  EXPECT_FALSE(encoder_finish(encoder.get()));
}

TEST_F(EncoderTest, SoundHandedOverInStepWithThePicturesDoesNotStall) {
  // Each picture and then its own sound, at 60 frames a second: the muxers
  // fill chunks of a quarter second at a time, beyond the sound handed over,
  // while the pictures wait in a queue of three.
  for (EncoderFormat format : {EncoderFormat::mp4, EncoderFormat::webm}) {
    EncoderSettings settings = settings_for(format, directory / (format == EncoderFormat::mp4 ? "a.mp4" : "a.webm"));
    settings.fps = 60;
    EncoderHandle encoder = encoder_open(settings);
    for (int frame = 0; frame < 180; ++frame) {
      const std::span<uint32_t> picture = encoder_picture(encoder.get());
      // Frames run 0 to 179, so frame × 0x010101 puts the same value below 256 in all three low
      // bytes, a grey ramp.
      std::fill(picture.begin(), picture.end(), 0xFF000000u | static_cast<uint32_t>(frame * 0x010101));
      ASSERT_TRUE(encoder_push_picture(encoder.get()));
      // 800 stereo sample frames is 48000 / 60, exactly one picture's worth.
      ASSERT_TRUE(encoder_push_sound(encoder.get(), std::vector<float>(2 * 800, 0.25f)));
    }
    ASSERT_TRUE(encoder_finish(encoder.get())) << encoder_error(encoder.get());
  }
}

bool stop_now() { return true; }

TEST_F(EncoderTest, StopRequestEndsTheWaitForTheEncoders) {
  EncoderSettings settings = settings_for(EncoderFormat::webm, directory / "stopped.webm");
  settings.should_stop = stop_now;
  EncoderHandle encoder = encoder_open(settings);
  // The empty body is intended: the loop stops at the first push that fails, so finish may be
  // reached after fewer than 20 frames.
  for (int frame = 0; frame < FRAMES && push_frame(encoder.get(), frame); ++frame) {
  }
  EXPECT_FALSE(encoder_finish(encoder.get()));
  EXPECT_EQ(encoder_error(encoder.get()), "interrupted");
}

}  // namespace
