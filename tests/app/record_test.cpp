#include "app/record_progress.h"
#include "app/record_request.h"
#include "app/record_sound.h"
#include "app/record_timeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(RecordSoundTest, LimiterLeavesQuietSoundAloneAndBendsLoudSoundBelowFullScale) {
  for (float sample : {0.0f, 0.25f, -0.5f, RECORD_SOUND_KNEE, -RECORD_SOUND_KNEE}) {
    EXPECT_EQ(record_sound_limit(sample), sample);
  }
  // Just above the knee it follows the input (same slope); further up it
  // rises ever more slowly (until single precision can no longer tell it
  // from full scale), never past full scale, the same for both signs.
  EXPECT_NEAR(record_sound_limit(RECORD_SOUND_KNEE + 0.001f), RECORD_SOUND_KNEE + 0.001f, 1e-5f);
  float previous = RECORD_SOUND_KNEE;
  for (float sample = 0.81f; sample < 4.0f; sample += 0.01f) {
    const float limited = record_sound_limit(sample);
    if (sample < 1.5f) {
      ASSERT_GT(limited, previous) << sample;
      ASSERT_LT(limited - previous, 0.01f) << sample;
    }
    ASSERT_LE(limited, 1.0f) << sample;
    ASSERT_EQ(record_sound_limit(-sample), -limited) << sample;
    previous = limited;
  }
  EXPECT_NEAR(record_sound_limit(1.0f), 0.8f + 0.2f * std::tanh(1.0f), 1e-6f);
  EXPECT_LE(record_sound_limit(1e6f), 1.0f);
}

TEST(RecordSoundTest, TwoFullScaleSoundsAddedStayInsideFullScale) {
  std::vector<float> out(2 * 4800);
  std::vector<float> film(out.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = 0.9f * static_cast<float>(std::sin(0.01 * static_cast<double>(i)));
    film[i] = static_cast<float>(std::sin(0.013 * static_cast<double>(i)));
  }
  record_sound_add_track(out, 0, film, 0, 4800);
  const std::vector<float> mixed = out;
  record_sound_limit(out);
  for (std::size_t i = 0; i < out.size(); ++i) {
    ASSERT_LE(std::fabs(out[i]), 1.0f) << i;
    if (std::fabs(mixed[i]) <= RECORD_SOUND_KNEE) {
      ASSERT_EQ(out[i], mixed[i]) << i;
    }
  }
}

TEST(RecordSoundTest, TrackIsAddedWhereItOverlapsTheStretch) {
  struct Case {
    int64_t out_start;
    int64_t track_start;
    int64_t track_end;
    std::vector<float> expected;  // left channel of the 5 frames out
  };
  // Track frames hold 1, 2, 3, 4 (left) and ten times that (right).
  const std::vector<float> track{1, 10, 2, 20, 3, 30, 4, 40};
  const Case cases[] = {
      {10, 12, 100, {0, 0, 1, 2, 3}},  // starts inside the stretch
      {10, 8, 100, {3, 4, 0, 0, 0}},   // started before it, runs out inside
      {10, 11, 13, {0, 1, 2, 0, 0}},   // cut at its end
      {10, 15, 100, {0, 0, 0, 0, 0}},  // after it
      {10, 2, 100, {0, 0, 0, 0, 0}},   // over before it
  };
  for (const Case& c : cases) {
    std::vector<float> out(10, 0.0f);
    record_sound_add_track(out, c.out_start, track, c.track_start, c.track_end);
    for (std::size_t frame = 0; frame < 5; ++frame) {
      EXPECT_EQ(out[2 * frame], c.expected[frame]) << c.track_start << " frame " << frame;
      EXPECT_EQ(out[2 * frame + 1], 10 * c.expected[frame]) << c.track_start << " frame " << frame;
    }
  }
}

TEST(RecordTest, ExtensionChoosesTheFormat) {
  struct Case {
    const char* path;
    std::optional<EncoderFormat> format;
  };
  for (const Case& c :
       {Case{"show.mp4", EncoderFormat::mp4}, Case{"/tmp/SHOW.MP4", EncoderFormat::mp4},
        Case{"show.webm", EncoderFormat::webm}, Case{"a.WebM", EncoderFormat::webm}, Case{"show.mkv", std::nullopt},
        Case{"mp4", std::nullopt}, Case{"show.mp4.part", std::nullopt}, Case{"show", std::nullopt}}) {
    EXPECT_EQ(record_format_for(c.path), c.format) << c.path;
  }
}

TEST(RecordTest, MomentLandsOnTheFrameShownThen) {
  struct Case {
    double seconds;
    int fps;
    int64_t frame;
  };
  for (const Case& c : {Case{0, 60, 0}, Case{0.016, 60, 0}, Case{42, 60, 2520}, Case{99.99, 60, 5999}, Case{0.1, 30, 3},
                        Case{0.7, 10, 7}, Case{1.3, 7, 9}}) {
    EXPECT_EQ(record_frame_at(c.seconds, c.fps), c.frame) << c.seconds << " at " << c.fps;
  }
}

TEST(RecordTest, ProgressTellsTheTimeLeftAtTheRateSoFar) {
  // 120 s of show left at 60 frames a second, made at 120 a second: a minute.
  EXPECT_EQ(record_progress_line("show.mp4", 40, 160, 60, 120),
            "tuk: recording show.mp4: 40.0 s of 160.0 s, 120 frames/s, 1:00 left");
  EXPECT_EQ(record_progress_line("a.webm", 150.04, 160.02, 30, 2.4),
            "tuk: recording a.webm: 150.0 s of 160.0 s, 2 frames/s, 2:05 left");
}

}  // namespace
