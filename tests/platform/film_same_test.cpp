// The film through GStreamer (platform/film_frames.h, platform/media.h) and
// through our own AVI reader with libjpeg-turbo (platform/film_avi.h) gives
// the same pictures, byte for byte, and the same sound samples.
#include "platform/film_avi.h"
#include "platform/film_frames.h"
#include "platform/film_picture.h"
#include "platform/media.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/video_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const std::string DATA_SET_FILM = std::string(TUK_DATA_SET_DIR) + "/dance.avi";

std::vector<uint32_t> our_picture(const FilmAvi& film, std::size_t index, int width, int height) {
  JpegPicture decoded;
  std::string error;
  EXPECT_TRUE(film_avi_decode(film, index, decoded, &error)) << "picture " << index << ": " << error;
  std::vector<uint32_t> picture(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  film_picture_convert(jpeg_planes(decoded), width, height, picture);
  return picture;
}

// Where two pictures first differ, for the failure message.
std::string first_difference(std::span<const uint32_t> a, std::span<const uint32_t> b, int width) {
  if (a.size() != b.size()) {
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) {
      char text[96];
      std::snprintf(text, sizeof text, "pixel %zu,%zu: %08x and %08x", i % static_cast<std::size_t>(width),
                    i / static_cast<std::size_t>(width), a[i], b[i]);
      return text;
    }
  }
  return "";
}

TEST(FilmSameTest, TheDataSetsFilmIsReadAsItWasWritten) {
  FilmAvi film;
  std::string error;
  ASSERT_TRUE(film_avi_load(DATA_SET_FILM.c_str(), film, &error)) << error;
  ASSERT_TRUE(film.avi.video && film.avi.audio);
  // 20 s at 25 pictures a second, 22,050 Hz 16-bit stereo.
  EXPECT_EQ(film.pictures.size(), 500u);
  EXPECT_EQ(film.picture_times[499], 19'960'000'000u);
  EXPECT_EQ(film.avi.audio->sample_rate, 22050);
  EXPECT_EQ(film.avi.audio->channels, 2);
  EXPECT_EQ(film.avi.audio->bits, 16);
  EXPECT_EQ(film.avi.audio->bytes, 22050u * 4 * 20);
  EXPECT_EQ(avi_length(film.avi), 20'000'000'000u);
}

TEST(FilmSameTest, EveryPictureOfTheDataSetsFilmIsTheSameThroughBothReaders) {
  FilmAvi film;
  ASSERT_TRUE(film_avi_load(DATA_SET_FILM.c_str(), film));
  // The still's size at --scale 1, and the film's own (the live film's).
  struct Size {
    int width, height;
  };
  for (const Size size : {Size{512, 384}, Size{384, 288}}) {
    std::string error;
    FilmFramesHandle frames = film_frames_open(DATA_SET_FILM.c_str(), size.width, size.height, &error);
    ASSERT_NE(frames, nullptr) << error;
    EXPECT_EQ(film_frames_length(frames.get()), avi_length(film.avi));
    for (std::size_t i = 0; i < film.pictures.size(); ++i) {
      const std::span<const uint32_t> through_gstreamer = film_frames_picture_at(frames.get(), film.picture_times[i]);
      const std::vector<uint32_t> ours = our_picture(film, i, size.width, size.height);
      ASSERT_EQ(first_difference(through_gstreamer, ours, size.width), "")
          << "picture " << i << " at " << size.width << "x" << size.height;
    }
  }
}

TEST(FilmSameTest, TheSoundTrackIsTheSameAtItsOwnRate) {
  FilmAvi film;
  ASSERT_TRUE(film_avi_load(DATA_SET_FILM.c_str(), film));
  const std::vector<float> ours = film_avi_sound(film);
  const std::vector<float> through_gstreamer = film_sound_read(DATA_SET_FILM.c_str(), 22050);
  ASSERT_EQ(ours.size(), 2u * 22050 * 20);
  EXPECT_TRUE(ours == through_gstreamer);
}

// The pictures GStreamer's player hands out, kept.
struct Presented {
  static inline std::vector<std::vector<uint32_t>> pictures;
  static inline int width = 0;
  static void present(const uint8_t* bgrx, int w, int h, int stride_bytes) {
    width = w;
    std::vector<uint32_t>& picture = pictures.emplace_back(static_cast<std::size_t>(w * h));
    for (int y = 0; y < h; ++y) {
      std::memcpy(picture.data() + static_cast<std::ptrdiff_t>(y) * w,
                  bgrx + static_cast<std::ptrdiff_t>(y) * stride_bytes, static_cast<std::size_t>(w) * 4);
    }
  }
};

TEST(FilmSameTest, TheLiveFilmShowsThePicturesOurReaderMakes) {
  // A moving ball over colour edges, every picture its own; 4:2:0 as the
  // data set's film (jpegdec hands other layouts over reduced to it), at a
  // width jpegdec decodes through a buffer of its own.
  const ScratchDirectory scratch("film_same");
  const std::filesystem::path path = scratch.path() / "ball.avi";
  ASSERT_TRUE(run_writing_pipeline(
      "videotestsrc num-buffers=10 pattern=ball background-color=0xFF2060C0 foreground-color=0xFFF0C020 ! "
      "video/x-raw,format=I420,width=66,height=50,framerate=10/1 ! jpegenc ! avimux ! filesink location=" +
      path.string()));
  FilmAvi film;
  ASSERT_TRUE(film_avi_load(path.c_str(), film));
  ASSERT_EQ(film.pictures.size(), 10u);
  std::vector<std::vector<uint32_t>> ours;
  for (std::size_t i = 0; i < film.pictures.size(); ++i) {
    ours.push_back(our_picture(film, i, 66, 50));
  }

  Presented::pictures.clear();
  MediaPlayerHandle player = media_open(path.c_str(), MediaAudio::none);
  media_set_video_output(player.get(), {Presented::present, nullptr});
  media_rewind(player.get());
  media_run(player.get());
  media_wait_for_completion(player.get());
  ASSERT_GE(Presented::pictures.size(), 5u);
  EXPECT_EQ(Presented::width, 66);
  // Pictures may be dropped, but each one shown is the next of ours.
  std::size_t next = 0;
  for (const std::vector<uint32_t>& shown : Presented::pictures) {
    while (next < ours.size() && shown != ours[next]) {
      ++next;
    }
    ASSERT_LT(next, ours.size()) << "a picture shown is none of ours (or out of order)";
  }
}

}  // namespace
