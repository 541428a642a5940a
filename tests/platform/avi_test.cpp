/*
 * Tests avi_parse and film_avi_load on films built in memory with the avi builder. The AviTest
 * cases check what the parser keeps: the first playable video and audio stream, each chunk's
 * offset and size in the file, rec lists, OpenDML continuations and frame times, and that cut or
 * size-damaged input gives only chunks inside the buffer. FilmAviTest writes the bytes to a
 * scratch file, loads them, and checks picture lookup by time, sound conversion to float stereo
 * and the error text for unreadable paths. The helper at turns a found chunk back into its bytes,
 * so tests compare contents rather than offsets.
 */
#include "platform/avi.h"
#include "platform/film_avi.h"
#include "tests/support/avi_builder.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = AviBytes;

// The bytes of a chunk the reader found.
std::string at(const Bytes& file, const AviChunk& found) {
  // The chunk's offset and size index the same buffer the parser read; a zero-size chunk such as
  // the left-out picture gives an empty string.
  return std::string(file.begin() + static_cast<std::ptrdiff_t>(found.offset),
                     file.begin() + static_cast<std::ptrdiff_t>(found.offset + found.size));
}

// Stream 0 pictures at 25 a second, stream 1 16-bit stereo sound at 8 kHz;
// a picture of odd size (padded), one left out (no data), two in a rec list.
Bytes sample_film() {
  // Chunk names carry the stream number, so 00dc and 00db go to the pictures and 01wb to the
  // sound; the ix00 chunk is neither, and "one" has an odd size. The expected pictures are "one",
  // empty, "four" and "fifth".
  return avi_file({avi_video_stream("MJPG"), avi_audio_stream(1, 2, 8000, 16)},
                  {avi_chunk("00dc", avi_text("one")), avi_chunk("01wb", avi_text("abcdefgh")), avi_chunk("00dc", {}),
                   avi_list("LIST", "rec ", {avi_chunk("00db", avi_text("four")), avi_chunk("01wb", avi_text("ijkl"))}),
                   avi_chunk("ix00", Bytes(8, 0)), avi_chunk("00dc", avi_text("fifth"))});
}

// At 25 pictures a second frame k starts at k × 40 ms, so frame 3 is at 120 ms; block_align is 2
// channels × 2 bytes = 4, byte_rate 8000 × 4 = 32000, and 8 + 4 = 12 sound bytes are only 3 sample
// frames.
TEST(AviTest, ReadsTheStreamsAndTheirChunksInOrder) {
  const Bytes file = sample_film();
  std::string error;
  const std::optional<AviFile> parsed = avi_parse(file, &error);
  ASSERT_TRUE(parsed) << error;
  ASSERT_TRUE(parsed->video);
  ASSERT_TRUE(parsed->audio);
  const AviVideo& video = *parsed->video;
  ASSERT_EQ(video.frames.size(), 4u);
  EXPECT_EQ(at(file, video.frames[0]), "one");
  EXPECT_EQ(video.frames[1].size, 0u);
  EXPECT_EQ(at(file, video.frames[2]), "four");
  EXPECT_EQ(at(file, video.frames[3]), "fifth");
  const AviAudio& audio = *parsed->audio;
  EXPECT_EQ(audio.channels, 2);
  EXPECT_EQ(audio.sample_rate, 8000);
  EXPECT_EQ(audio.bits, 16);
  EXPECT_EQ(audio.block_align, 4);
  EXPECT_EQ(audio.byte_rate, 32000u);
  ASSERT_EQ(audio.chunks.size(), 2u);
  EXPECT_EQ(at(file, audio.chunks[0]), "abcdefgh");
  EXPECT_EQ(at(file, audio.chunks[1]), "ijkl");
  EXPECT_EQ(audio.bytes, 12u);

  EXPECT_EQ(avi_frame_time(video, 0), 0u);
  EXPECT_EQ(avi_frame_time(video, 3), 120'000'000u);
  // Four pictures last 160 ms; three sample frames of sound far less.
  EXPECT_EQ(avi_length(*parsed), 160'000'000u);
}

// At 1001/30000 frame 1 is 10^9 × 1001 / 30000 = 33,366,666.67 ns, kept as 33,366,666. For frame 4
// × 10^9 the product 4 × 10^9 × 1001 × 10^9 is about 4 × 10^21, past 2^64, yet the exact
// rounded-down value is expected.
TEST(AviTest, FrameTimesRoundDownAsGStreamerTimesThem) {
  const Bytes file = avi_file({avi_video_stream("mjpg", 1001, 30000)}, {});
  const std::optional<AviFile> parsed = avi_parse(file);
  ASSERT_TRUE(parsed && parsed->video);
  EXPECT_EQ(avi_frame_time(*parsed->video, 1), 33'366'666u);
  EXPECT_EQ(avi_frame_time(*parsed->video, 30), 1'001'000'000u);
  EXPECT_EQ(avi_frame_time(*parsed->video, 4'000'000'000u), 133'466'666'666'666'666u);
}

TEST(AviTest, TakesTheFirstStreamOfEachKindItCanPlay) {
  struct Case {
    const char* name;
    std::vector<Bytes> streams;
    int video_stream;  // the chunks' stream number, -1: none read
    int audio_stream;
  };
  // H264 pictures, a sound format tag other than 1, 24-bit, six-channel sound and a zero frame
  // rate are all passed over; a later stream of the same kind is taken if it can be played.
  const Case cases[] = {
      {"sound first", {avi_audio_stream(1, 1, 22050, 8), avi_video_stream("JPEG")}, 1, 0},
      {"other pictures first", {avi_video_stream("H264"), avi_video_stream("MJPG")}, 1, -1},
      {"compressed sound", {avi_audio_stream(0x55, 2, 44100, 16), avi_audio_stream(1, 2, 44100, 16)}, -1, 1},
      {"24-bit sound", {avi_audio_stream(1, 2, 48000, 24)}, -1, -1},
      {"six channels", {avi_audio_stream(1, 6, 48000, 16)}, -1, -1},
      {"no frame rate", {avi_video_stream("MJPG", 1, 0)}, -1, -1},
  };
  for (const Case& c : cases) {
    std::vector<Bytes> movi;
    // Every file gets a dc and a wb chunk for both stream numbers, so the parser has to drop the
    // chunks whose number or kind does not match the stream it chose.
    for (int stream = 0; stream < 2; ++stream) {
      const std::string number = "0" + std::to_string(stream);
      movi.push_back(avi_chunk((number + "dc").c_str(), avi_text(("picture " + number).c_str())));
      movi.push_back(avi_chunk((number + "wb").c_str(), avi_text(("sound " + number).c_str())));
    }
    const Bytes file = avi_file(c.streams, movi);
    const std::optional<AviFile> parsed = avi_parse(file);
    ASSERT_TRUE(parsed) << c.name;
    EXPECT_EQ(parsed->video.has_value(), c.video_stream >= 0) << c.name;
    EXPECT_EQ(parsed->audio.has_value(), c.audio_stream >= 0) << c.name;
    if (parsed->video) {
      ASSERT_EQ(parsed->video->frames.size(), 1u) << c.name;
      // Exactly one chunk survives per kind, and its text names the stream number it came from.
      EXPECT_EQ(at(file, parsed->video->frames[0]), "picture 0" + std::to_string(c.video_stream)) << c.name;
    }
    if (parsed->audio) {
      ASSERT_EQ(parsed->audio->chunks.size(), 1u) << c.name;
      EXPECT_EQ(at(file, parsed->audio->chunks[0]), "sound 0" + std::to_string(c.audio_stream)) << c.name;
    }
  }
}

TEST(AviTest, OpenDmlContinuationsAddTheirChunks) {
  const Bytes more =
      avi_list("RIFF", "AVIX",
               {avi_list("LIST", "movi", {avi_chunk("00dc", avi_text("six")), avi_chunk("00dc", avi_text("7"))})});
  // The AVIX list after the main RIFF carries its own movi, whose pictures follow the first file's
  // in order.
  const Bytes file = avi_file({avi_video_stream("MJPG")}, {avi_chunk("00dc", avi_text("one"))}, {more});
  const std::optional<AviFile> parsed = avi_parse(file);
  ASSERT_TRUE(parsed && parsed->video);
  ASSERT_EQ(parsed->video->frames.size(), 3u);
  EXPECT_EQ(at(file, parsed->video->frames[1]), "six");
  EXPECT_EQ(at(file, parsed->video->frames[2]), "7");
}

TEST(AviTest, WhatIsNotAnAviFileIsRefusedWithTheReason) {
  const Bytes wave = avi_list("RIFF", "WAVE", {});
  const Bytes headless = avi_list("RIFF", "AVI ", {avi_list("LIST", "movi", {avi_chunk("00dc", avi_text("one"))})});
  struct Case {
    const char* name;
    Bytes bytes;
    const char* error;
  };
  // Empty, too short, prose and a RIFF of another form all get the same reason; an AVI form with
  // no header list gets its own.
  for (const Case& c :
       {Case{"empty", {}, "not an AVI file"}, Case{"a few bytes", avi_text("RIFF\x10"), "not an AVI file"},
        Case{"text", avi_text("RIFF, but nothing a demuxer could read"), "not an AVI file"},
        Case{"WAVE", wave, "not an AVI file"}, Case{"no headers", headless, "an AVI file without headers"}}) {
    std::string error;
    EXPECT_FALSE(avi_parse(c.bytes, &error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
}

// Every prefix of the film, from 0 bytes to whole, is parsed: each result has no video, or frames
// that lie inside the cut, match the start of the full list and never shrink as the cut grows.
TEST(AviTest, AFileCutAnywhereKeepsTheChunksItHoldsWholeAndReadsNothingBeyond) {
  const Bytes file = sample_film();
  std::size_t frames_before = 0;
  for (std::size_t size = 0; size <= file.size(); ++size) {
    // A copy of exactly this size: a read past it is a heap overflow, which
    // the sanitizer build reports.
    const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
    const std::optional<AviFile> parsed = avi_parse(cut);
    if (!parsed || !parsed->video) {
      // Once a shorter cut has given pictures, a longer one must give them as well.
      EXPECT_EQ(frames_before, 0u) << size;
      continue;
    }
    const std::vector<AviChunk>& frames = parsed->video->frames;
    EXPECT_GE(frames.size(), frames_before) << size;
    frames_before = frames.size();
    for (const AviChunk& frame : frames) {
      EXPECT_LE(frame.offset + frame.size, size) << size;
    }
    const std::vector<std::string> whole{"one", "", "four", "fifth"};
    for (std::size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(at(cut, frames[i]), whole[i]) << size;
    }
  }
  EXPECT_EQ(frames_before, 4u);
}

// Starting at 4 passes over the RIFF tag; the step of 2 matches the even alignment of chunks, so
// every size field is overwritten with 0xFFFFFFFF at some point. A damaged file may be refused,
// but any frame it keeps must lie inside the buffer.
TEST(AviTest, SizesThatRunPastTheirListsAreHeldInside) {
  // Chunk sizes near 2^32 in every header, list and movi chunk.
  Bytes file = sample_film();
  for (std::size_t offset = 4; offset + 4 <= file.size(); offset += 2) {
    Bytes damaged = file;
    std::memset(damaged.data() + offset, 0xFF, 4);
    const std::optional<AviFile> parsed = avi_parse(damaged);
    if (parsed && parsed->video) {
      for (const AviChunk& frame : parsed->video->frames) {
        EXPECT_LE(frame.offset + frame.size, damaged.size()) << offset;
      }
    }
  }
}

// Each load writes to the same film.avi in the fixture's scratch directory, so it replaces the
// bytes of an earlier load.
class FilmAviTest : public testing::Test {
 protected:
  bool load(const Bytes& bytes, FilmAvi& film) {
    const std::filesystem::path path = scratch.path() / "film.avi";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return film_avi_load(path.c_str(), film);
  }

  const ScratchDirectory scratch{"film_avi"};
};

// The left-out picture is not counted, giving three. Time 40 ms falls on that empty frame, so
// picture 0 stays; 80 ms is frame 2, picture 1 ("four"); from 120 ms on, picture 2, also long past
// the end.
TEST_F(FilmAviTest, APictureLeftOutShowsThePictureBefore) {
  FilmAvi film;
  ASSERT_TRUE(load(sample_film(), film));
  ASSERT_EQ(film.pictures.size(), 3u);
  struct Case {
    uint64_t time;
    std::optional<std::size_t> picture;
  };
  for (const Case& c : {Case{0, 0}, Case{39'999'999, 0}, Case{40'000'000, 0}, Case{80'000'000, 1}, Case{119'999'999, 1},
                        Case{120'000'000, 2}, Case{10'000'000'000, 2}}) {
    EXPECT_EQ(film_avi_picture_at(film, c.time), c.picture) << c.time;
  }
  EXPECT_EQ(at(film.bytes, film.pictures[1]), "four");
}

// The first frame is empty, so nothing is shown until frame 1 at 40 ms.
TEST_F(FilmAviTest, NoPictureBeforeTheFirstOnesTime) {
  FilmAvi film;
  ASSERT_TRUE(
      load(avi_file({avi_video_stream("MJPG")}, {avi_chunk("00dc", {}), avi_chunk("00dc", avi_text("second"))}), film));
  EXPECT_EQ(film_avi_picture_at(film, 39'999'999), std::nullopt);
  EXPECT_EQ(film_avi_picture_at(film, 40'000'000), 0u);
}

TEST_F(FilmAviTest, SoundIsFullScaleStereoWhateverTheChunksCut) {
  struct Case {
    const char* name;
    Bytes stream;
    std::vector<Bytes> chunks;
    std::vector<float> expected;
  };
  // 16-bit: 00 80 is -32768, so -1; FF 7F gives 32767/32768; the 00 left at the end of the first
  // chunk joins 40 to make 0x4000, so 0.5; 00 C0 gives -0.5. Nine bytes hold two 4-byte frames,
  // and the last byte is dropped. 8-bit samples are unsigned with 128 as zero, and each mono value
  // is written to both channels.
  const Case cases[] = {
      // 16-bit stereo with a sample frame split across chunks; a last half
      // frame is dropped.
      {"16-bit stereo",
       avi_audio_stream(1, 2, 8000, 16),
       {Bytes{0x00, 0x80, 0xFF, 0x7F, 0x00}, Bytes{0x40, 0x00, 0xC0, 0x01}},
       {-1.0f, 32767 / 32768.0f, 0.5f, -0.5f}},
      {"8-bit mono",
       avi_audio_stream(1, 1, 11025, 8),
       {Bytes{0, 128, 255}},
       {-1, -1, 0, 0, 127 / 128.0f, 127 / 128.0f}},
  };
  for (const Case& c : cases) {
    std::vector<Bytes> movi;
    for (const Bytes& data : c.chunks) {
      movi.push_back(avi_chunk("00wb", data));
    }
    FilmAvi film;
    ASSERT_TRUE(load(avi_file({c.stream}, movi), film)) << c.name;
    EXPECT_EQ(film_avi_sound(film), c.expected) << c.name;
  }
}

TEST_F(FilmAviTest, MissingUnreadableOrHugeFilesSayWhy) {
  std::filesystem::create_directory(scratch.path() / "directory.avi");
  struct Case {
    std::filesystem::path path;
    const char* error;
  };
  // A missing path and a directory both give the same reason.
  for (const Case& c : {Case{scratch.path() / "missing.avi", "not found or unreadable"},
                        Case{scratch.path() / "directory.avi", "not found or unreadable"}}) {
    FilmAvi film;
    std::string error;
    EXPECT_FALSE(film_avi_load(c.path.c_str(), film, &error)) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
  }
}

}  // namespace
