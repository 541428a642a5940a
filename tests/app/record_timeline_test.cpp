#include "app/record_timeline.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr uint64_t MS = 1'000'000;
constexpr uint64_t SECOND = 1000 * MS;

TEST(RecordTimelineTest, TimelinePlacesTheHeldFrameAndEveryPlayback) {
  // 10 frames a second, a 2 s film: the finale's pass is frame 1001 (at
  // 100.1 s), the first playback starts a period later at 100.2 s, and the
  // running time tested before the passes (100.1, 100.2, 102.2, ...) allows
  // 21 of them: the program exits at 142.2 s.
  const RecordTimeline timeline = record_timeline(10, 2 * SECOND);
  EXPECT_EQ(timeline.finale_frame, 1001);
  EXPECT_EQ(timeline.passes, 21);
  EXPECT_EQ(timeline.first_pass_start, 100200 * MS);
  EXPECT_EQ(timeline.end, 142200 * MS);
  EXPECT_EQ(timeline.frame_count, 1422);

  struct Case {
    int64_t frame;
    RecordPicture picture;
    int pass;
    uint64_t film_time;
  };
  const Case cases[] = {
      {0, RecordPicture::scene, 0, 0},
      {1000, RecordPicture::scene, 0, 0},
      {1001, RecordPicture::held, 0, 0},
      {1002, RecordPicture::film, 1, 0},
      {1021, RecordPicture::film, 1, 1900 * MS},
      {1022, RecordPicture::film, 2, 0},
      {1421, RecordPicture::film, 21, 1900 * MS},
  };
  for (const Case& c : cases) {
    const RecordFrame shown = record_timeline_frame(timeline, c.frame);
    EXPECT_EQ(shown.picture, c.picture) << "frame " << c.frame;
    EXPECT_EQ(shown.pass, c.pass) << "frame " << c.frame;
    EXPECT_EQ(shown.film_time, c.film_time) << "frame " << c.frame;
  }
}

TEST(RecordTimelineTest, PlaybacksBetweenFramesAndFilmsThatCannotPlay) {
  // 7 frames a second, a 1 s film: playbacks start at (700 + 1) / 7 s, then
  // every second, between frames; each frame shows the film where its own
  // time has got to.
  const RecordTimeline sevens = record_timeline(7, SECOND);
  ASSERT_EQ(sevens.finale_frame, 700);
  EXPECT_EQ(sevens.first_pass_start, record_frame_time(7, 701));
  for (int64_t frame = 701; frame < sevens.frame_count; ++frame) {
    const RecordFrame shown = record_timeline_frame(sevens, frame);
    ASSERT_EQ(shown.picture, RecordPicture::film);
    EXPECT_EQ(record_pass_start(sevens, shown.pass) + shown.film_time, record_frame_time(7, frame));
    EXPECT_LT(shown.film_time, SECOND);
  }
  EXPECT_EQ(record_timeline_frame(sevens, 708).pass, 2);
  EXPECT_EQ(record_timeline_frame(sevens, 708).film_time,
            record_frame_time(7, 708) - record_frame_time(7, 701) - SECOND);

  // No film: the last scene frame stays while the passes tick a period each.
  const RecordTimeline none = record_timeline(10, 0);
  EXPECT_NEAR(none.passes, 400, 1);  // 100.1 s up to 140 s, a tenth at a time
  EXPECT_EQ(none.frame_count, none.finale_frame + none.passes);
  EXPECT_EQ(record_timeline_frame(none, none.frame_count - 1).picture, RecordPicture::held);

  // At 1 frame a second the running time reaches 100.0 exactly: the program
  // exits on that pass, as live, and the recording ends there.
  const RecordTimeline ones = record_timeline(1, 20 * SECOND);
  EXPECT_EQ(ones.passes, 0);
  EXPECT_EQ(ones.end, 100 * SECOND);
  EXPECT_EQ(ones.frame_count, 100);
}

TEST(RecordTimelineTest, SoundOfEveryFrameStartsAtItsRoundedSample) {
  struct Case {
    int fps;
    int64_t frame;
    int64_t sample;
  };
  for (const Case& c : {Case{60, 1, 800}, Case{60, 6000, 4'800'000}, Case{7, 1, 6857}, Case{7, 3, 20571},
                        Case{7, 5, 34286}, Case{7, 7, 48000}, Case{30, 1, 1600}}) {
    EXPECT_EQ(record_sample_position(c.fps, 48000, c.frame), c.sample) << c.fps << " " << c.frame;
  }
}

}  // namespace
