// tuk --record and --still run as a user runs them, on a machine with no
// display and no sound device: DISPLAY and WAYLAND_DISPLAY unset, SDL's video
// and audio drivers pointed at drivers that do not exist. The recordings are
// read back through GStreamer and compared with the scene code's own frames.
#include "app/record_timeline.h"
#include "app/show.h"
#include "assets/asset.h"
#include "assets/image.h"
#include "canvas/canvas.h"
#include "platform/film_frames.h"
#include "render/render.h"
#include "tests/app/demo_fixtures.h"
#include "tests/support/media_decode.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int FPS = 5;  // cheap enough to record the whole show a few times
constexpr int SCALE = 2;
constexpr int RATE = 48000;
constexpr double FILM_TONE = 440;  // the fixture film's sine; the tune has nothing near it
// The film: half a second of green starts every playback, then blue.
constexpr uint32_t FILM_START_RGB = 0x00FF00;
constexpr uint32_t FILM_REST_RGB = 0x0000FF;
constexpr VideoSegment TWO_SECOND_FILM[] = {{5, FILM_START_RGB}, {15, FILM_REST_RGB}};
// Moments of the scenes to compare, one in each stage and the opening black.
constexpr double SCENE_TIMES[] = {0.0, 10.1, 25.3, 45.5, 65.7, 85.9, 99.9};

std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> directory_names(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct Launch {
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> environment;  // set on top of the headless one
  rlim_t file_size_limit = RLIM_INFINITY;
  bool stderr_unread = false;  // standard error a pipe whose reader has gone
  // Standard error a full pipe: tuk's first line waits there until Tuk::wait
  // reads it, so that a run with something to say cannot end before then.
  bool stderr_held = false;
};

struct Finished {
  int status = -1;  // the exit status; -signal when killed
  std::string err;
};

// tuk started from the data set's directory with no display and no sound.
class Tuk {
 public:
  Tuk(const Launch& launch, const std::filesystem::path& directory) : err_file_(directory.parent_path() / "tuk.err") {
    std::vector<const char*> argv{TUK_BINARY};
    for (const std::string& arg : launch.args) {
      argv.push_back(arg.c_str());
    }
    argv.push_back(nullptr);
    if (launch.stderr_held) {
      fill_held_pipe();
    }
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(directory.c_str()) != 0) {
        _exit(121);
      }
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      unsetenv("TUK_DATA");
      setenv("SDL_VIDEODRIVER", "no-such-video-driver", 1);
      setenv("SDL_AUDIODRIVER", "no-such-audio-driver", 1);
      setenv("XDG_RUNTIME_DIR", directory.c_str(), 1);
      for (const auto& [name, value] : launch.environment) {
        setenv(name.c_str(), value.c_str(), 1);
      }
      const rlimit limit{launch.file_size_limit, launch.file_size_limit};
      setrlimit(RLIMIT_FSIZE, &limit);
      int err = launch.stderr_held ? held_[1] : open(err_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (launch.stderr_unread) {
        int pipe_ends[2];
        if (pipe(pipe_ends) != 0) {
          _exit(122);
        }
        close(pipe_ends[0]);
        err = pipe_ends[1];
      }
      dup2(err, STDERR_FILENO);
      execv(TUK_BINARY, const_cast<char* const*>(argv.data()));
      _exit(127);
    }
    if (held_[1] >= 0) {
      close(held_[1]);
    }
  }
  Tuk(const Tuk&) = delete;
  Tuk& operator=(const Tuk&) = delete;
  ~Tuk() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (held_[0] >= 0) {
      close(held_[0]);
    }
  }

  void send(int signal) const { kill(pid_, signal); }

  // Reads a held standard error as it comes, so that tuk goes on, until tuk
  // has ended; then its exit status and what it wrote.
  Finished wait() {
    int raw = 0;
    Finished finished;
    if (held_[0] >= 0) {
      std::string held;
      while (waitpid(pid_, &raw, WNOHANG) == 0) {
        pollfd readable{held_[0], POLLIN, 0};
        if (poll(&readable, 1, 100) > 0) {
          read_available(held);
        }
      }
      read_available(held);  // what the last writes left; the pipe is non-blocking by now
      finished.err = held.substr(std::min(held.size(), held_filler_));
    } else {
      waitpid(pid_, &raw, 0);
      finished.err = read_text(err_file_);
    }
    pid_ = -1;
    finished.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
    return finished;
  }

 private:
  // A pipe whose buffer is full of newlines: a writer then waits for room.
  void fill_held_pipe() {
    if (pipe2(held_.data(), O_CLOEXEC) != 0) {
      ADD_FAILURE() << "no pipe";
      return;
    }
    fcntl(held_[1], F_SETFL, O_NONBLOCK);
    const std::string filler(4096, '\n');
    for (ssize_t wrote = 0; (wrote = write(held_[1], filler.data(), filler.size())) > 0;) {
      held_filler_ += static_cast<std::size_t>(wrote);
    }
    fcntl(held_[1], F_SETFL, 0);  // tuk's writes wait for room
    fcntl(held_[0], F_SETFL, O_NONBLOCK);
  }

  void read_available(std::string& held) const {
    char buffer[4096];
    for (ssize_t got = 0; (got = read(held_[0], buffer, sizeof buffer)) > 0;) {
      held.append(buffer, static_cast<std::size_t>(got));
    }
  }

  std::filesystem::path err_file_;
  pid_t pid_ = -1;
  std::array<int, 2> held_{-1, -1};  // read and write end of a held standard error
  std::size_t held_filler_ = 0;
};

// The scene code in this process, stepped on the virtual clock as a
// recording steps it, from the same data set.
class SceneReference {
 public:
  explicit SceneReference(const std::filesystem::path& data_directory, int fps = FPS) {
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(data_directory);
    asset_source.data_dirs = {data_directory.string()};  // for the pictures of later stages
    ShowSettings settings;
    settings.fps = fps;
    show_ = show_start(settings);
    std::filesystem::current_path(previous);
  }
  ~SceneReference() {
    asset_source.data_dirs.clear();
    show_ = Show{};
    sr_shutdown();
    canvas_screen_free();
  }
  SceneReference(const SceneReference&) = delete;
  SceneReference& operator=(const SceneReference&) = delete;

  // The screen after `frame` steps of the show, each one period long.
  std::vector<uint32_t> frame(int64_t frame, int scale) {
    while (show_.clock.frame < frame) {
      show_step(show_);
    }
    std::vector<uint32_t> pixels;
    for (int y = 0; y < HEIGHT * scale; ++y) {
      for (int x = 0; x < WIDTH * scale; ++x) {
        pixels.push_back(screen_canvas.pixels[(y / scale) * WIDTH + x / scale]);
      }
    }
    return pixels;
  }

 private:
  Show show_;
};

// The picture is, on average, the colour 0xRRGGBB, give or take the film's
// motion-JPEG coding and the recording's own.
bool mostly(const std::vector<uint32_t>& pixels, uint32_t rgb) {
  bool close = !pixels.empty();
  for (int shift : {0, 8, 16}) {
    double sum = 0;
    for (uint32_t p : pixels) {
      sum += (p >> shift) & 0xFF;
    }
    const double mean = sum / static_cast<double>(pixels.size());
    close = close && std::fabs(mean - ((rgb >> shift) & 0xFF)) < 48;
  }
  return close;
}

// The decoded picture's mean colour over each grey of the expected one: where
// the expected picture is one neutral level over 5 x 5 pixels, by level, for
// the levels that cover a thousand pixels or more.
std::map<int, std::array<double, 3>> neutral_means(std::span<const uint32_t> expected,
                                                   std::span<const uint32_t> decoded, int width, int height) {
  std::map<int, std::array<double, 3>> sums;
  std::map<int, int> counts;
  const auto neutral = [](uint32_t p) { return ((p >> 16) & 0xFF) == (p & 0xFF) && ((p >> 8) & 0xFF) == (p & 0xFF); };
  for (int y = 2; y + 2 < height; ++y) {
    for (int x = 2; x + 2 < width; ++x) {
      const uint32_t centre = expected[static_cast<std::size_t>(y * width + x)] & 0xFFFFFF;
      bool flat = neutral(centre);
      for (int dy = -2; dy <= 2 && flat; ++dy) {
        for (int dx = -2; dx <= 2 && flat; ++dx) {
          flat = (expected[static_cast<std::size_t>((y + dy) * width + x + dx)] & 0xFFFFFF) == centre;
        }
      }
      if (flat) {
        const uint32_t d = decoded[static_cast<std::size_t>(y * width + x)];
        std::array<double, 3>& sum = sums[static_cast<int>(centre & 0xFF)];
        sum[0] += (d >> 16) & 0xFF;
        sum[1] += (d >> 8) & 0xFF;
        sum[2] += d & 0xFF;
        ++counts[static_cast<int>(centre & 0xFF)];
      }
    }
  }
  std::map<int, std::array<double, 3>> means;
  for (const auto& [level, sum] : sums) {
    if (const int n = counts[level]; n >= 1000) {
      means[level] = {sum[0] / n, sum[1] / n, sum[2] / n};
    }
  }
  return means;
}

double rms(std::span<const float> stereo, double from_seconds, double to_seconds) {
  const auto first = static_cast<std::size_t>(2 * from_seconds * RATE);
  const auto last = std::min(stereo.size(), static_cast<std::size_t>(2 * to_seconds * RATE));
  double sum = 0;
  for (std::size_t i = first; i < last; ++i) {
    sum += static_cast<double>(stereo[i]) * stereo[i];
  }
  return last > first ? std::sqrt(sum / static_cast<double>(last - first)) : 0;
}

class RecordRunTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch = std::make_unique<ScratchDirectory>("record");
    root = scratch->path();
    data = root / "data-set";
    std::filesystem::create_directories(data);
    write_demo_data_set(data, TWO_SECOND_FILM);
    FilmFramesHandle film = film_frames_open((data / "data" / "dance.avi").c_str(), 8, 8);
    ASSERT_NE(film, nullptr);
    timeline = record_timeline(FPS, film_frames_length(film.get()));
  }
  static void TearDownTestSuite() { scratch.reset(); }

  void SetUp() override {
    out = root / testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(out);
  }

  static Finished run(std::vector<std::string> args,
                      std::vector<std::pair<std::string, std::string>> environment = {}) {
    Launch launch;
    launch.args = std::move(args);
    launch.environment = std::move(environment);
    return Tuk(launch, data).wait();
  }

  static double seconds(uint64_t nanoseconds) { return static_cast<double>(nanoseconds) / 1e9; }

  static inline std::unique_ptr<ScratchDirectory> scratch;
  static inline std::filesystem::path root;
  static inline std::filesystem::path data;
  static inline RecordTimeline timeline;
  std::filesystem::path out;
};

struct Format {
  const char* name;
  const char* container;
  const char* video;
  const char* audio;
};

void PrintTo(const Format& format, std::ostream* out) { *out << format.name; }

class RecordFormatTest : public RecordRunTest, public testing::WithParamInterface<Format> {};

TEST_P(RecordFormatTest, RecordingHoldsTheWholeShowWithItsSoundAndRepeatsExactly) {
  const Format& c = GetParam();
  // The first playback starts one period after the finale's pass; a second
  // playback two seconds later.
  const double film_start = seconds(timeline.first_pass_start);
  const double held = seconds(record_frame_time(FPS, timeline.finale_frame));
  std::vector<double> times(std::begin(SCENE_TIMES), std::end(SCENE_TIMES));
  for (double t : {held, film_start + 0.1, film_start + 1.0, film_start + 2.1, seconds(timeline.end) - 0.1}) {
    times.push_back(t);
  }
  SceneReference scenes(data);
  std::vector<std::vector<uint32_t>> expected;
  for (double t : SCENE_TIMES) {
    expected.push_back(scenes.frame(static_cast<int64_t>(std::floor(t * FPS + 1e-9)), SCALE));
  }
  const std::vector<uint32_t> last_scene = scenes.frame(timeline.finale_frame - 1, SCALE);

  {
    std::vector<DecodedMedia> recordings;
    std::vector<std::filesystem::path> files;
    for (const char* copy : {"a", "b"}) {
      const std::filesystem::path& file = files.emplace_back(out / (std::string(copy) + "-" + c.name) / c.name);
      std::filesystem::create_directories(file.parent_path());
      const Finished finished =
          run({"--record", file.string(), "--fps", std::to_string(FPS), "--scale", std::to_string(SCALE)});
      ASSERT_EQ(finished.status, 0) << finished.err;
      EXPECT_NE(finished.err.find("tuk: recorded " + file.string() + ": "), std::string::npos) << finished.err;
      EXPECT_EQ(directory_names(file.parent_path()), std::vector<std::string>{c.name});
      recordings.push_back(decode_media(file, times));
    }
    const DecodedMedia& media = recordings.front();
    ASSERT_TRUE(media.ok);
    EXPECT_EQ(media.container, c.container);
    EXPECT_EQ(media.video_format, c.video);
    EXPECT_EQ(media.audio_format, c.audio);
    EXPECT_EQ(media.width, WIDTH * SCALE);
    EXPECT_EQ(media.height, HEIGHT * SCALE);
    EXPECT_EQ(media.fps, FPS);
    EXPECT_EQ(media.sample_rate, RATE);
    EXPECT_EQ(media.channels, 2);
    // The whole show on the virtual clock, to the frame.
    EXPECT_EQ(media.picture_count, timeline.frame_count);
    EXPECT_NEAR(seconds(media.duration), static_cast<double>(timeline.frame_count) / FPS, 1.0 / FPS);
    EXPECT_NEAR(static_cast<double>(media.sound.size()) / (2.0 * RATE), static_cast<double>(timeline.frame_count) / FPS,
                1.0 / FPS);

    ASSERT_EQ(media.pictures.size(), times.size());
    for (std::size_t i = 0; i < std::size(SCENE_TIMES); ++i) {
      EXPECT_GE(psnr(media.pictures[i].pixels, expected[i]), 40) << "at " << SCENE_TIMES[i] << " s";
    }
    const std::size_t finale = std::size(SCENE_TIMES);
    EXPECT_GE(psnr(media.pictures[finale].pixels, last_scene), 40) << "the last scene frame stays until the film";
    EXPECT_TRUE(mostly(media.pictures[finale + 1].pixels, FILM_START_RGB)) << "the film starts";
    EXPECT_TRUE(mostly(media.pictures[finale + 2].pixels, FILM_REST_RGB)) << "the film goes on";
    EXPECT_TRUE(mostly(media.pictures[finale + 3].pixels, FILM_START_RGB)) << "the film starts again";
    EXPECT_TRUE(mostly(media.pictures[finale + 4].pixels, FILM_REST_RGB)) << "the last playback ends";

    // The tune all along; the film's tone from the first playback on, starting
    // with its first picture.
    EXPECT_GT(rms(media.sound, 20, 30), 0.01);
    EXPECT_GT(rms(media.sound, film_start, film_start + 10), 0.01);
    const double scene_tone = tone_power(media.sound, RATE, FILM_TONE, 20, 30);
    EXPECT_GT(tone_power(media.sound, RATE, FILM_TONE, film_start + 0.1, film_start + 10), 100 * scene_tone);
    EXPECT_GT(tone_power(media.sound, RATE, FILM_TONE, film_start + 0.02, film_start + 0.12),
              10 * tone_power(media.sound, RATE, FILM_TONE, film_start - 0.12, film_start - 0.02));

    // As players show it: decoded by ffmpeg and by GStreamer, each with its own
    // conversion to RGB. Greys stay grey (white is brighter through ffmpeg's
    // exact levels than through GStreamer's integer ones, but neutral in both),
    // and every colour channel comes close to the scene's.
    constexpr std::size_t PLAYER_MOMENTS[] = {3, 5};  // in SCENE_TIMES: two stages' pictures
    std::vector<int> frames;
    std::vector<double> player_times;
    for (std::size_t i : PLAYER_MOMENTS) {
      frames.push_back(static_cast<int>(std::floor(SCENE_TIMES[i] * FPS + 1e-9)));
      player_times.push_back(SCENE_TIMES[i]);
    }
    const std::vector<std::vector<uint32_t>> ffmpeg_pictures =
        decode_frames_with_ffmpeg(files.front(), WIDTH * SCALE, HEIGHT * SCALE, frames);
    ASSERT_EQ(ffmpeg_pictures.size(), frames.size()) << "ffmpeg could not decode " << files.front();
    const DecodedMedia gstreamer = decode_media(files.front(), player_times, RATE, PictureConversion::gstreamer);
    ASSERT_EQ(gstreamer.pictures.size(), frames.size());
    for (std::size_t k = 0; k < frames.size(); ++k) {
      const std::vector<uint32_t>& scene = expected[PLAYER_MOMENTS[k]];
      // The least PSNR of each colour channel at the default quality. GStreamer's
      // conversion to RGB rounds in 8-bit integers and costs about 8 dB of its own.
      const struct {
        const char* player;
        const std::vector<uint32_t>& pixels;
        double psnr_floor;
      } shown[] = {{"ffmpeg", ffmpeg_pictures[k], 45}, {"GStreamer", gstreamer.pictures[k].pixels, 38}};
      for (const auto& [player, pixels, psnr_floor] : shown) {
        const auto greys = neutral_means(scene, pixels, WIDTH * SCALE, HEIGHT * SCALE);
        EXPECT_GE(greys.size(), 2u) << player << " at " << player_times[k] << " s";
        for (const auto& [level, mean] : greys) {
          EXPECT_NEAR(mean[0], mean[1], 1.0) << player << ", grey " << level << " at " << player_times[k] << " s";
          EXPECT_NEAR(mean[2], mean[1], 1.0) << player << ", grey " << level << " at " << player_times[k] << " s";
          EXPECT_NEAR(mean[1], level, 3.0) << player << ", grey " << level << " at " << player_times[k] << " s";
        }
        for (int shift : {16, 8, 0}) {
          EXPECT_GE(channel_psnr(pixels, scene, shift), psnr_floor)
              << player << ", channel at bit " << shift << ", at " << player_times[k] << " s";
        }
      }
    }

    // Recorded again: the same pictures and the same sound.
    const DecodedMedia& again = recordings.back();
    ASSERT_EQ(again.pictures.size(), media.pictures.size());
    for (std::size_t i = 0; i < media.pictures.size(); ++i) {
      EXPECT_TRUE(again.pictures[i].pixels == media.pictures[i].pixels) << "at " << times[i] << " s";
    }
    EXPECT_TRUE(again.sound == media.sound);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, RecordFormatTest,
                         testing::Values(Format{"show.mp4", "video/quicktime", "video/x-h264", "audio/mpeg"},
                                         Format{"show.webm", "video/webm", "video/x-vp9", "audio/x-opus"}),
                         [](const testing::TestParamInfo<Format>& format) {
                           return std::string(format.param.name).substr(5);
                         });

// --quality: each level's pictures at least as close to the scenes as that
// level holds them, and the files larger level by level. One format is
// enough: the level reaches the encoder by the same road for both (the
// command line, the recording's settings, the encoder's table of levels),
// and .mp4's constant quantizer shows it in every picture. The least
// recording that shows it: one frame a second, at the default scale (at
// scale 1, 4:2:0 chroma costs every level alike and hides the difference).
TEST_F(RecordRunTest, EachQualityLevelReachesItsFloorAndTheSizesRise) {
  constexpr int QUALITY_FPS = 1;
  SceneReference scenes(data, QUALITY_FPS);
  std::vector<std::vector<uint32_t>> expected;
  for (double t : SCENE_TIMES) {
    expected.push_back(scenes.frame(record_frame_at(t, QUALITY_FPS), SCALE));
  }
  // The least PSNR over SCENE_TIMES of the miniature set's flat pictures,
  // far above the real set's: low 55.4 dB, medium 61.3, high 63.6. High's
  // floor lies above what medium reaches.
  struct Level {
    const char* name;
    double psnr_floor;
  };
  constexpr Level LEVELS[] = {{"low", 53}, {"medium", 59}, {"high", 62.5}};
  std::vector<std::uintmax_t> sizes;
  for (const Level& level : LEVELS) {
    const std::filesystem::path file = out / (std::string(level.name) + ".mp4");
    const Finished finished = run({"--record", file.string(), "--quality", level.name, "--fps",
                                   std::to_string(QUALITY_FPS), "--scale", std::to_string(SCALE)});
    ASSERT_EQ(finished.status, 0) << level.name << ": " << finished.err;
    sizes.push_back(std::filesystem::file_size(file));
    const DecodedMedia media = decode_media(file, SCENE_TIMES);
    ASSERT_EQ(media.pictures.size(), std::size(SCENE_TIMES)) << level.name;
    for (std::size_t i = 0; i < std::size(SCENE_TIMES); ++i) {
      EXPECT_GE(psnr(media.pictures[i].pixels, expected[i]), level.psnr_floor)
          << level.name << " at " << SCENE_TIMES[i] << " s";
    }
  }
  EXPECT_LT(sizes[0], sizes[1]) << "low against medium";
  EXPECT_LT(sizes[1], sizes[2]) << "medium against high";
}

TEST_F(RecordRunTest, StillIsTheFrameARecordingShowsThen) {
  SceneReference scenes(data);
  struct Case {
    double seconds;
    int64_t frame;
  };
  // The opening black, a scene, and the last scene frame held before the film.
  for (const Case& c :
       {Case{0.1, 0}, Case{45.5, 227}, Case{seconds(timeline.first_pass_start) - 0.05, timeline.finale_frame - 1}}) {
    const std::filesystem::path file = out / "moment.png";
    const Finished finished =
        run({"--still", std::to_string(c.seconds), file.string(), "--scale", "1", "--fps", std::to_string(FPS)});
    ASSERT_EQ(finished.status, 0) << finished.err;
    EXPECT_EQ(finished.err, "");
    OwnedCanvas still(image_load_png(asset_load(asset_source, file.c_str())));
    ASSERT_EQ(still->width, WIDTH);
    ASSERT_EQ(still->height, HEIGHT);
    const std::vector<uint32_t> expected = scenes.frame(c.frame, 1);
    for (std::size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(still->pixels[i] & 0xFFFFFF, expected[i] & 0xFFFFFF) << "at " << c.seconds << " s, pixel " << i;
    }
  }

  // In the film: its picture, enlarged with the frame.
  const std::filesystem::path file = out / "film.png";
  const double film_time = seconds(timeline.first_pass_start) + 2.1;
  const Finished finished = run({"--still", std::to_string(film_time), file.string(), "--fps", std::to_string(FPS)});
  ASSERT_EQ(finished.status, 0) << finished.err;
  OwnedCanvas still(image_load_png(asset_load(asset_source, file.c_str())));
  ASSERT_EQ(still->width, WIDTH * 2);
  EXPECT_TRUE(mostly(std::vector<uint32_t>(still->pixels, still->pixels + WIDTH * 2 * HEIGHT * 2), FILM_START_RGB));

  // Past the end: refused.
  const Finished late = run({"--still", "500", (out / "late.png").string(), "--fps", std::to_string(FPS)});
  EXPECT_EQ(late.status, 2);
  char expected_message[80];
  std::snprintf(expected_message, sizeof expected_message, "tuk: --still 500: the show ends at %.2f s\n",
                seconds(timeline.end));
  EXPECT_EQ(late.err, expected_message);
  EXPECT_FALSE(std::filesystem::exists(out / "late.png"));
}

TEST_F(RecordRunTest, RefusalsNameTheCauseAndWriteNothing) {
  // Every plugin but the encoder's own, so each format misses one element.
  const std::filesystem::path plugins = out / "plugins";
  std::filesystem::create_directories(plugins);
  for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/x86_64-linux-gnu/gstreamer-1.0")) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() == ".so" && name != "libgstx264.so" && name != "libgstvpx.so") {
      std::filesystem::create_symlink(entry.path(), plugins / name);
    }
  }
  const std::vector<std::pair<std::string, std::string>> fewer_plugins{
      {"GST_PLUGIN_SYSTEM_PATH_1_0", plugins.string()}, {"GST_REGISTRY_1_0", (out / "registry.bin").string()}};
  const std::string existing = (out / "kept.mp4").string();
  std::ofstream(existing) << "an earlier recording";

  struct Case {
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> environment;
    std::string message;
  };
  const Case cases[] = {
      {{"--record", (out / "show.avi").string()},
       {},
       "tuk: cannot record to " + (out / "show.avi").string() +
           ": unknown file type; use .mp4 (H.264 and AAC) or .webm (VP9 and Opus)"},
      {{"--record", "/sys/show.mp4"},
       {},
       "tuk: cannot write a recording to /sys/show.mp4: cannot write in /sys: Permission denied"},
      {{"--still", "10", "/sys/moment.png"},
       {},
       "tuk: cannot write a still to /sys/moment.png: cannot write in /sys: Permission denied"},
      {{"--still", "10", (out / "moment.jpg").string()},
       {},
       "tuk: cannot write a still to " + (out / "moment.jpg").string() + ": the file name must end in .png"},
      {{"--record", existing},
       fewer_plugins,
       "tuk: cannot record .mp4 files: the GStreamer element x264enc is missing; install the Debian package "
       "gstreamer1.0-plugins-ugly"},
      {{"--record", (out / "show.webm").string()},
       fewer_plugins,
       "tuk: cannot record .webm files: the GStreamer element vp9enc is missing; install the Debian package "
       "gstreamer1.0-plugins-good"},
  };
  for (const Case& c : cases) {
    const Finished finished = run(c.args, c.environment);
    EXPECT_EQ(finished.status, 2) << c.message;
    EXPECT_EQ(finished.err, c.message + "\n");
  }
  EXPECT_EQ(read_text(existing), "an earlier recording");
  std::filesystem::remove_all(plugins);
  EXPECT_EQ(directory_names(out), (std::vector<std::string>{"kept.mp4", "registry.bin"}));
}

// The temporary file beside `file` exists and holds at least `bytes`.
bool under_way(const std::filesystem::path& file, std::uintmax_t bytes) {
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("." + file.filename().string() + ".", 0) == 0 && entry.file_size() >= bytes) {
      return true;
    }
  }
  return false;
}

// The data set with a closing picture that cannot be decoded: a still or
// recording past 80 s says so on standard error in the middle of its work
// (held there by Launch::stderr_held until the test reads it). Made once.
std::filesystem::path broken_closing_picture_set(const std::filesystem::path& data) {
  const std::filesystem::path set = data.parent_path() / "broken-closing-picture";
  if (!std::filesystem::exists(set)) {
    std::filesystem::create_directories(set);
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
      if (entry.path().filename() != "right.png") {
        std::filesystem::create_symlink(entry.path(), set / entry.path().filename());
      }
    }
    std::ofstream(set / "right.png") << "not a picture";
  }
  return set;
}

// Runs tuk and, with a signal, sends it once the temporary file is there
// (for a recording, once something is written into it). A run that cannot
// end before it is signalled (a held standard error) makes this no race.
Finished run_until(const Launch& launch, const std::filesystem::path& data, const std::filesystem::path& file,
                   int signal, std::uintmax_t bytes) {
  Tuk tuk(launch, data);
  if (signal != 0) {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!under_way(file, bytes) && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(under_way(file, bytes)) << "never under way";
    tuk.send(signal);
  }
  return tuk.wait();
}

// Standard error without the recording's progress lines ("tuk: recording
// FILE: ...") and the broken closing picture's line.
std::string ending_lines(const std::string& err, const std::filesystem::path& file) {
  const std::string progress = "tuk: recording " + file.string() + ": ";
  std::string kept;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(progress, 0) != 0 && line.rfind("tuk: right.png: ", 0) != 0) {
      kept += line + '\n';
    }
  }
  return kept;
}

// Every ending but SIGKILL, of a recording and of a still, leaves the earlier
// file as it was and nothing beside it.
TEST_F(RecordRunTest, EveryEndingLeavesTheEarlierFileAloneAndNoTemporaryFile) {
  struct Ending {
    const char* what;
    int signal;  // sent once under way; 0: none
    rlim_t file_size_limit;
    int status;                  // -signal when killed by it
    std::string record_message;  // how the first line starts; empty: not looked at
    std::string still_message;
  };
  const std::string crash = "hhahahah: We are very pleased to see our intro crash";
  const Ending endings[] = {
      {"Ctrl+C", SIGINT, RLIM_INFINITY, 130, "tuk: recording interrupted; {} not written",
       "tuk: interrupted; {} not written"},
      {"SIGTERM", SIGTERM, RLIM_INFINITY, 143, "tuk: recording interrupted; {} not written",
       "tuk: interrupted; {} not written"},
      {"SIGHUP", SIGHUP, RLIM_INFINITY, 129, "tuk: recording interrupted; {} not written",
       "tuk: interrupted; {} not written"},
      {"SIGABRT", SIGABRT, RLIM_INFINITY, -SIGABRT, "", ""},
      {"SIGUSR1", SIGUSR1, RLIM_INFINITY, -SIGUSR1, "", ""},
      {"SIGALRM", SIGALRM, RLIM_INFINITY, -SIGALRM, "", ""},
      {"crash", SIGSEGV, RLIM_INFINITY, 70, crash, crash},
      // The disk "fills up" after 1 kB; SIGXFSZ ends nothing.
      {"file size limit", 0, 1024, 1, "tuk: recording failed: ", "tuk: {} not written: File too large"},
  };
  const auto with_name = [](std::string message, const std::filesystem::path& file) {
    const std::size_t at = message.find("{}");
    return at == std::string::npos ? message : message.replace(at, 2, file.string());
  };
  for (const Ending& e : endings) {
    for (const bool still : {false, true}) {
      const std::filesystem::path file = out / (still ? "moment.png" : "show.mp4");
      std::ofstream(file) << "an earlier file";
      Launch launch;
      // A recording takes seconds after its first bytes. A still would be
      // quicker than the test on a fast machine: it waits at its line about
      // the closing picture, at 80 s, until the signal is sent.
      launch.args = still ? std::vector<std::string>{"--still", "90", file.string(), "--fps", "5"}
                          : std::vector<std::string>{"--record", file.string(), "--fps", "5", "--scale", "1"};
      launch.file_size_limit = e.file_size_limit;
      launch.stderr_held = still;
      const Finished finished =
          run_until(launch, still ? broken_closing_picture_set(data) : data, file, e.signal, still ? 0 : 1);
      const std::string message = with_name(still ? e.still_message : e.record_message, file);
      const std::string where = std::string(e.what) + (still ? ", still" : ", recording");
      EXPECT_EQ(finished.status, e.status) << where << ": " << finished.err;
      if (!message.empty()) {
        // A slow machine may report progress before the ending; the ending is one line.
        const std::string err = ending_lines(finished.err, file);
        EXPECT_EQ(err.rfind(message, 0), 0u) << where << ": " << finished.err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << where << ": " << finished.err;
      }
      EXPECT_EQ(read_text(file), "an earlier file") << where;
      EXPECT_EQ(directory_names(out), std::vector<std::string>{file.filename().string()}) << where;
      std::filesystem::remove(file);
    }
  }
}

// A run killed outright leaves its hidden file; no later run mistakes it for
// its own, and the result is the later run's.
TEST_F(RecordRunTest, LeftoverOfAKilledRunIsLeftAloneAndNeverTakenForAResult) {
  const std::filesystem::path file = out / "moment.png";
  Launch launch;
  launch.args = {"--still", "90", file.string(), "--fps", "5"};
  launch.stderr_held = true;  // the still waits at 80 s until killed
  EXPECT_EQ(run_until(launch, broken_closing_picture_set(data), file, SIGKILL, 0).status, -SIGKILL);
  const std::vector<std::string> leftover = directory_names(out);
  ASSERT_EQ(leftover.size(), 1u);
  EXPECT_EQ(leftover.front().rfind(".moment.png.", 0), 0u) << leftover.front();

  const Finished finished = run({"--still", "1", file.string(), "--fps", std::to_string(FPS)});
  ASSERT_EQ(finished.status, 0) << finished.err;
  OwnedCanvas still(image_load_png(asset_load(asset_source, file.c_str())));
  EXPECT_EQ(still->width, WIDTH * SCALE);
  EXPECT_EQ(directory_names(out), (std::vector<std::string>{leftover.front(), "moment.png"}));
  EXPECT_EQ(std::filesystem::file_size(out / leftover.front()), 0u);
}

// Nobody reads standard error any more (tuk --record ... 2>&1 | head -c1):
// the progress lines go nowhere, and the recording is whole.
TEST_F(RecordRunTest, RecordingWhoseMessagesNobodyReadsIsStillWritten) {
  const std::filesystem::path file = out / "show.webm";
  Launch launch;
  launch.args = {"--record", file.string(), "--fps", std::to_string(FPS), "--scale", "1"};
  launch.stderr_unread = true;
  const Finished finished = Tuk(launch, data).wait();
  EXPECT_EQ(finished.status, 0);
  EXPECT_EQ(directory_names(out), std::vector<std::string>{"show.webm"});
  const DecodedMedia media = decode_media(file, {});
  EXPECT_TRUE(media.ok);
  EXPECT_EQ(media.picture_count, timeline.frame_count);
}

}  // namespace
