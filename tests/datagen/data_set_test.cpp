// The generated data set, checked the way the demo uses it.

#include "assets/asset.h"
#include "assets/image.h"
#include "canvas/canvas.h"
#include "tests/support/media_decode.h"
#include "tools/datagen/film.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>
#include <libopenmpt/libopenmpt.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

namespace {

const std::filesystem::path FIRST = std::filesystem::path(TUK_GENERATED_DIR) / "first";
const std::filesystem::path SECOND = std::filesystem::path(TUK_GENERATED_DIR) / "second";

const char* const DATA_FILES[] = {"snow.png", "intro.png", "scroll.png", "creds.png", "greets.png",
                                  "card.png", "right.png", "kelvra.mod", "dance.avi", "dance.webm"};

std::vector<char> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DataSet, EveryRunWritesTheSameBytes) {
  for (const char* name : DATA_FILES) {
    const std::vector<char> first = read_bytes(FIRST / name);
    ASSERT_FALSE(first.empty()) << name;
    EXPECT_TRUE(first == read_bytes(SECOND / name)) << name << " differs between runs";
  }
}

// --- the pictures -----------------------------------------------------------

// Decodes a picture the way the scenes do: by its bare name through the
// demo's asset loader, from the directory the data set was written to.
OwnedCanvas load_picture(const char* name) {
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(FIRST);
  OwnedCanvas picture(image_load_png(asset_load(asset_source, name)));
  std::filesystem::current_path(previous);
  return picture;
}

uint32_t alpha(uint32_t pixel) { return pixel >> 24; }

struct PictureCounts {
  int transparent = 0;  // alpha 0
  int inked = 0;        // alpha of at least one half
};

PictureCounts count_alpha(const Canvas& picture) {
  PictureCounts counts;
  for (int i = 0; i < picture.width * picture.height; ++i) {
    counts.transparent += alpha(picture.pixels[i]) == 0;
    counts.inked += alpha(picture.pixels[i]) >= 128;
  }
  return counts;
}

TEST(DataSetPictures, RightHalfPicturesFitTheirPlacesAndSitOnTheWhite) {
  struct Expected {
    const char* name;
    int max_width;  // room from the picture's corner to the screen's edge
    int max_height;
  };
  const Expected pictures[] = {{"intro.png", 247, 256},
                               {"creds.png", 247, 256},
                               {"greets.png", 247, 256},
                               {"card.png", 247, 256},
                               {"right.png", 192, 320}};
  for (const Expected& expected : pictures) {
    const OwnedCanvas picture = load_picture(expected.name);
    ASSERT_NE(picture->pixels, nullptr) << expected.name;
    EXPECT_LE(picture->width, expected.max_width) << expected.name;
    EXPECT_LE(picture->height, expected.max_height) << expected.name;
    EXPECT_EQ(picture->has_alpha, 1) << expected.name;
    // Something drawn (a page of type inks a few percent), and white paper around it.
    const PictureCounts counts = count_alpha(picture.get());
    const int area = picture->width * picture->height;
    EXPECT_GT(counts.inked, area / 50) << expected.name;
    EXPECT_GT(counts.transparent, area / 20) << expected.name;
  }
}

TEST(DataSetPictures, SnowIsAWhiteCrystalFadingToNothingAtTheBorder) {
  const OwnedCanvas snow = load_picture("snow.png");
  ASSERT_EQ(snow->width, 256);
  ASSERT_EQ(snow->height, 256);
  EXPECT_EQ(snow->has_alpha, 1);
  for (int i = 0; i < 256 * 256; ++i) {
    ASSERT_EQ(snow->pixels[i] & 0xFFFFFF, 0xFFFFFFu) << "pixel " << i;
  }
  // Texture coordinates wrap at the border, so it must add nothing there.
  for (int k = 0; k < 256; ++k) {
    EXPECT_EQ(alpha(snow->pixels[k]), 0u);
    EXPECT_EQ(alpha(snow->pixels[255 * 256 + k]), 0u);
    EXPECT_EQ(alpha(snow->pixels[k * 256]), 0u);
    EXPECT_EQ(alpha(snow->pixels[k * 256 + 255]), 0u);
  }
  EXPECT_EQ(alpha(snow->pixels[128 * 256 + 128]), 255u);
  // A soft edge: every step of alpha between nothing and full appears.
  std::vector<bool> seen(256);
  for (int i = 0; i < 256 * 256; ++i) {
    seen[alpha(snow->pixels[i])] = true;
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 256);
}

TEST(DataSetPictures, ScrollerCoversTheWholeShowOverATransparentGround) {
  const OwnedCanvas scroll = load_picture("scroll.png");
  // The scenes show 384 rows from a first row that reaches about 1500 at 100 s.
  EXPECT_EQ(scroll->width, 256);
  EXPECT_GE(scroll->height, 2048);
  EXPECT_EQ(scroll->has_alpha, 1);
  const PictureCounts counts = count_alpha(scroll.get());
  EXPECT_GT(counts.transparent, scroll->width * scroll->height / 2);
  // Text in every window the show passes through.
  for (int first = 0; first <= 1500; first += 100) {
    int inked = 0;
    for (int i = first * 256; i < (first + 384) * 256; ++i) {
      inked += alpha(scroll->pixels[i]) >= 128;
    }
    EXPECT_GT(inked, 1000) << "window from row " << first;
  }
}

// --- the tune -------------------------------------------------------------

void collect_log(const char* message, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(message); }

struct Level {
  double peak = 0;
  double rms = 0;
};

TEST(DataSetTune, LoadsCleanlyAsFourChannelsOfOverAHundredSeconds) {
  const std::vector<char> bytes = read_bytes(FIRST / "kelvra.mod");
  std::vector<std::string> log;
  int error = 0;
  openmpt_module* module = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), collect_log, &log, nullptr,
                                                              nullptr, &error, nullptr, nullptr);
  ASSERT_NE(module, nullptr) << "error " << error;
  EXPECT_TRUE(log.empty()) << "first message: " << (log.empty() ? "" : log.front());
  EXPECT_EQ(openmpt_module_get_num_channels(module), 4);
  EXPECT_GE(openmpt_module_get_duration_seconds(module), 100.0);
  const char* type = openmpt_module_get_metadata(module, "type");
  EXPECT_STREQ(type, "mod");
  openmpt_free_string(type);
  openmpt_module_destroy(module);
}

TEST(DataSetTune, PlaysWithHeadroomAndNeverFallsSilent) {
  const std::vector<char> bytes = read_bytes(FIRST / "kelvra.mod");
  openmpt_module* module = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr, nullptr,
                                                              nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(module, nullptr);
  constexpr int RATE = 44100;
  constexpr std::size_t WINDOW = 4 * RATE;  // stereo frames of four seconds
  std::vector<float> block(2 * 1024);
  std::vector<Level> windows;
  Level whole;
  double square = 0;
  double whole_square = 0;
  std::size_t in_window = 0;
  std::size_t frames = 0;
  while (std::size_t count = openmpt_module_read_interleaved_float_stereo(module, RATE, 1024, block.data())) {
    for (std::size_t i = 0; i < 2 * count; ++i) {
      const double sample = block[i];
      whole.peak = std::max(whole.peak, std::abs(sample));
      square += sample * sample;
      whole_square += sample * sample;
      if (i % 2 == 1 && ++in_window == WINDOW) {
        windows.push_back({0, std::sqrt(square / (2.0 * WINDOW))});
        square = 0;
        in_window = 0;
      }
    }
    frames += count;
  }
  openmpt_module_destroy(module);
  whole.rms = std::sqrt(whole_square / (2.0 * static_cast<double>(frames)));
  const auto decibels = [](double level) { return 20 * std::log10(level); };

  EXPECT_GE(frames, 100u * RATE);
  // Loud enough to be heard over a fan, with room before the output clips.
  EXPECT_LT(decibels(whole.peak), -1.0);
  EXPECT_GT(decibels(whole.rms), -24.0);
  EXPECT_LT(decibels(whole.rms), -12.0);
  for (std::size_t i = 0; i < windows.size(); ++i) {
    EXPECT_GT(decibels(windows[i].rms), -36.0) << "quiet stretch from " << 4 * i << " s";
  }
}

// --- the film ---------------------------------------------------------------

std::string film_uri(const char* name) {
  gchar* uri = gst_filename_to_uri((FIRST / name).c_str(), nullptr);
  std::string text = uri;
  g_free(uri);
  return text;
}

std::string caps_name(GstDiscovererStreamInfo* stream) {
  GstCaps* caps = gst_discoverer_stream_info_get_caps(stream);
  std::string name = gst_structure_get_name(gst_caps_get_structure(caps, 0));
  gst_caps_unref(caps);
  return name;
}

// The film as the desktop plays it, and its copy for the web page.
struct FilmFile {
  const char* name;
  const char* container;
  const char* video;
  const char* sound;
  std::uintmax_t max_bytes;
};
constexpr FilmFile FILMS[] = {
    {"dance.avi", "video/x-msvideo", "image/jpeg", "audio/x-raw", 8'000'000},
    {"dance.webm", "video/webm", "video/x-vp9", "audio/x-opus", 3'000'000},
};

TEST(DataSetFilm, IsTwentySecondsOfPictureAndStereoSound) {
  gst_init(nullptr, nullptr);
  GstDiscoverer* discoverer = gst_discoverer_new(60 * GST_SECOND, nullptr);
  ASSERT_NE(discoverer, nullptr);
  for (const FilmFile& film : FILMS) {
    SCOPED_TRACE(film.name);
    EXPECT_LE(std::filesystem::file_size(FIRST / film.name), film.max_bytes);
    GstDiscovererInfo* info = gst_discoverer_discover_uri(discoverer, film_uri(film.name).c_str(), nullptr);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(gst_discoverer_info_get_result(info), GST_DISCOVERER_OK);
    EXPECT_NEAR(static_cast<double>(gst_discoverer_info_get_duration(info)) / GST_SECOND, 20.0, 0.1);

    GstDiscovererStreamInfo* top = gst_discoverer_info_get_stream_info(info);
    EXPECT_EQ(caps_name(top), film.container);
    gst_discoverer_stream_info_unref(top);

    GList* videos = gst_discoverer_info_get_video_streams(info);
    ASSERT_EQ(g_list_length(videos), 1u);
    auto* video = GST_DISCOVERER_VIDEO_INFO(videos->data);
    EXPECT_EQ(caps_name(GST_DISCOVERER_STREAM_INFO(video)), film.video);
    EXPECT_EQ(gst_discoverer_video_info_get_width(video), static_cast<guint>(FILM_WIDTH));
    EXPECT_EQ(gst_discoverer_video_info_get_height(video), static_cast<guint>(FILM_HEIGHT));
    EXPECT_EQ(gst_discoverer_video_info_get_framerate_num(video), 25u);
    EXPECT_EQ(gst_discoverer_video_info_get_framerate_denom(video), 1u);
    gst_discoverer_stream_info_list_free(videos);

    GList* sounds = gst_discoverer_info_get_audio_streams(info);
    ASSERT_EQ(g_list_length(sounds), 1u);
    auto* sound = GST_DISCOVERER_AUDIO_INFO(sounds->data);
    EXPECT_EQ(caps_name(GST_DISCOVERER_STREAM_INFO(sound)), film.sound);
    EXPECT_EQ(gst_discoverer_audio_info_get_channels(sound), 2u);
    gst_discoverer_stream_info_list_free(sounds);
    gst_discoverer_info_unref(info);
  }
  g_object_unref(discoverer);
}

// The film's first picture as BGRx bytes, decoded by a playbin into an
// appsink: the demo's own route. Empty when nothing prerolls.
std::vector<uint8_t> first_picture(const char* name) {
  gst_init(nullptr, nullptr);
  GstElement* playbin = gst_element_factory_make("playbin", nullptr);
  GstElement* sink = gst_element_factory_make("appsink", nullptr);
  GstCaps* caps = gst_caps_from_string("video/x-raw,format=BGRx");
  g_object_set(sink, "caps", caps, nullptr);
  gst_caps_unref(caps);
  GstElement* silence = gst_element_factory_make("fakesink", nullptr);
  g_object_set(playbin, "uri", film_uri(name).c_str(), "video-sink", sink, "audio-sink", silence, nullptr);
  gst_element_set_state(playbin, GST_STATE_PAUSED);
  std::vector<uint8_t> bytes;
  if (GstSample* sample = gst_app_sink_try_pull_preroll(GST_APP_SINK(sink), 30 * GST_SECOND)) {
    GstVideoInfo format;
    GstMapInfo map;
    if (gst_video_info_from_caps(&format, gst_sample_get_caps(sample)) && GST_VIDEO_INFO_WIDTH(&format) == FILM_WIDTH &&
        GST_VIDEO_INFO_HEIGHT(&format) == FILM_HEIGHT &&
        gst_buffer_map(gst_sample_get_buffer(sample), &map, GST_MAP_READ)) {
      bytes.assign(map.data, map.data + map.size);
      gst_buffer_unmap(gst_sample_get_buffer(sample), &map);
    }
    gst_sample_unref(sample);
  }
  gst_element_set_state(playbin, GST_STATE_NULL);
  gst_object_unref(playbin);
  return bytes;
}

// Moments across the film, its first and last pictures among them.
constexpr double FILM_TIMES[] = {0.0, 5.0, 10.5, 15.0, 19.9};

// The mean of each colour channel (red, green, blue) along line `line` of a
// picture: a row, or a column when `columns`.
std::array<double, 3> line_mean(const DecodedPicture& picture, bool columns, int line) {
  const int length = columns ? picture.height : picture.width;
  std::array<double, 3> sum{};
  for (int i = 0; i < length; ++i) {
    const uint32_t pixel =
        picture.pixels[static_cast<std::size_t>(columns ? i * picture.width + line : line * picture.width + i)];
    for (int c = 0; c < 3; ++c) {
      sum[static_cast<std::size_t>(c)] += (pixel >> (16 - 8 * c)) & 0xFF;
    }
  }
  for (double& channel : sum) {
    channel /= length;
  }
  return sum;
}

// A dark border or a soft dark fringe at an edge sets the outer lines apart
// from the picture inside. Each of the outer four lines must lie, in every
// colour, in the range the lines 8 to 16 in from the edge span, widened by
// that range (the picture's own course carried on to the edge) and by a few
// levels that do not show (the coding, a flake or two).
TEST(DataSetFilm, EveryEdgeContinuesThePicture) {
  constexpr int OUTER_LINES = 4;
  constexpr int INNER_FROM = 8;
  constexpr int INNER_TO = 16;
  constexpr double UNSEEN = 5;  // levels
  for (const FilmFile& film : FILMS) {
    SCOPED_TRACE(film.name);
    const DecodedMedia decoded = decode_media(FIRST / film.name, FILM_TIMES);
    ASSERT_EQ(decoded.pictures.size(), std::size(FILM_TIMES));
    for (const DecodedPicture& picture : decoded.pictures) {
      ASSERT_EQ(picture.width, FILM_WIDTH);
      ASSERT_EQ(picture.height, FILM_HEIGHT);
      for (const bool columns : {false, true}) {
        const int last = (columns ? picture.width : picture.height) - 1;
        for (const int edge : {0, last}) {
          const int inward = edge == 0 ? 1 : -1;
          std::array<double, 3> low{255, 255, 255};
          std::array<double, 3> high{};
          for (int k = INNER_FROM; k <= INNER_TO; ++k) {
            const std::array<double, 3> mean = line_mean(picture, columns, edge + k * inward);
            for (std::size_t c = 0; c < 3; ++c) {
              low[c] = std::min(low[c], mean[c]);
              high[c] = std::max(high[c], mean[c]);
            }
          }
          for (int k = 0; k < OUTER_LINES; ++k) {
            const int line = edge + k * inward;
            const std::array<double, 3> mean = line_mean(picture, columns, line);
            for (std::size_t c = 0; c < 3; ++c) {
              const double allowance = high[c] - low[c] + UNSEEN;
              EXPECT_GE(mean[c], low[c] - allowance) << (columns ? "column " : "row ") << line << ", channel " << c
                                                     << " at " << picture.time / 1e9 << " s";
              EXPECT_LE(mean[c], high[c] + allowance) << (columns ? "column " : "row ") << line << ", channel " << c
                                                      << " at " << picture.time / 1e9 << " s";
            }
          }
        }
      }
    }
  }
}

TEST(DataSetFilm, PrerollsInAPlaybinAndShowsAPicture) {
  const std::vector<uint8_t> picture = first_picture("dance.avi");
  ASSERT_EQ(picture.size(), static_cast<std::size_t>(FILM_WIDTH) * FILM_HEIGHT * 4);
  // The first frame already shows the scene: a range of colours, not one flat fill.
  uint8_t darkest = 255;
  uint8_t brightest = 0;
  for (std::size_t i = 0; i < picture.size(); i += 4) {
    darkest = std::min(darkest, picture[i + 1]);
    brightest = std::max(brightest, picture[i + 1]);
  }
  EXPECT_GT(brightest - darkest, 100);
}

// Encoded again, so not to the byte: every picture across the film close on
// average to the desktop's, and nowhere far off.
TEST(DataSetFilm, TheWebCopyShowsTheSamePictures) {
  const DecodedMedia desktop = decode_media(FIRST / "dance.avi", FILM_TIMES);
  const DecodedMedia web = decode_media(FIRST / "dance.webm", FILM_TIMES);
  ASSERT_EQ(desktop.pictures.size(), std::size(FILM_TIMES));
  ASSERT_EQ(web.pictures.size(), std::size(FILM_TIMES));
  for (std::size_t i = 0; i < std::size(FILM_TIMES); ++i) {
    const std::vector<uint32_t>& a = desktop.pictures[i].pixels;
    const std::vector<uint32_t>& b = web.pictures[i].pixels;
    ASSERT_EQ(a.size(), static_cast<std::size_t>(FILM_WIDTH) * FILM_HEIGHT);
    ASSERT_EQ(b.size(), a.size());
    double difference = 0;
    int largest = 0;
    for (std::size_t p = 0; p < a.size(); ++p) {
      for (int shift : {0, 8, 16}) {
        const int d = std::abs(static_cast<int>((a[p] >> shift) & 0xFF) - static_cast<int>((b[p] >> shift) & 0xFF));
        difference += d;
        largest = std::max(largest, d);
      }
    }
    EXPECT_LT(difference / (3.0 * static_cast<double>(a.size())), 2.0) << "at " << FILM_TIMES[i] << " s";
    EXPECT_LT(largest, 40) << "at " << FILM_TIMES[i] << " s";
  }
}

}  // namespace
