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
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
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
      ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
      const int err = open(err_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(err, STDERR_FILENO);
      execv(TUK_BINARY, const_cast<char* const*>(argv.data()));
      _exit(127);
    }
  }
  Tuk(const Tuk&) = delete;
  Tuk& operator=(const Tuk&) = delete;
  ~Tuk() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  void send(int signal) const { kill(pid_, signal); }

  Finished wait() {
    int raw = 0;
    waitpid(pid_, &raw, 0);
    pid_ = -1;
    Finished finished;
    finished.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
    finished.err = read_text(err_file_);
    return finished;
  }

 private:
  std::filesystem::path err_file_;
  pid_t pid_ = -1;
};

// The scene code in this process, stepped on the virtual clock as a
// recording steps it, from the same data set.
class SceneReference {
 public:
  explicit SceneReference(const std::filesystem::path& data_directory) {
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(data_directory);
    asset_source.data_dirs = {data_directory.string()};  // for the pictures of later stages
    ShowSettings settings;
    settings.fps = FPS;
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
    for (const char* copy : {"a", "b"}) {
      const std::filesystem::path file = out / (std::string(copy) + "-" + c.name) / c.name;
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

TEST_F(RecordRunTest, InterruptedOrFailedRecordingLeavesTheEarlierFileAlone) {
  const std::filesystem::path file = out / "show.mp4";
  struct Case {
    int signal;  // sent once the recording is under way; 0: none
    rlim_t file_size_limit;
    int status;
    std::string message_start;
  };
  const Case cases[] = {
      {SIGINT, RLIM_INFINITY, 130, "tuk: recording interrupted; " + file.string() + " not written"},
      {SIGTERM, RLIM_INFINITY, 143, "tuk: recording interrupted; " + file.string() + " not written"},
      // The disk "fills up" after 300 kB.
      {0, 300 * 1024, 1, "tuk: recording failed: "},
  };
  for (const Case& c : cases) {
    std::ofstream(file) << "an earlier recording";
    Launch launch;
    launch.args = {"--record", file.string(), "--fps", "30"};
    launch.file_size_limit = c.file_size_limit;
    Tuk tuk(launch, data);
    if (c.signal != 0) {
      // Under way: the temporary file beside FILE has grown.
      const auto deadline = Clock::now() + std::chrono::seconds(60);
      bool growing = false;
      while (!growing && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (const auto& entry : std::filesystem::directory_iterator(out)) {
          growing = growing || (entry.path().filename() != "show.mp4" && entry.file_size() > 100 * 1024);
        }
      }
      ASSERT_TRUE(growing) << "the recording never got under way";
      tuk.send(c.signal);
    }
    const Finished finished = tuk.wait();
    EXPECT_EQ(finished.status, c.status) << c.message_start;
    EXPECT_EQ(finished.err.rfind(c.message_start, 0), 0u) << finished.err;
    EXPECT_EQ(std::count(finished.err.begin(), finished.err.end(), '\n'), 1) << finished.err;
    EXPECT_EQ(read_text(file), "an earlier recording");
    EXPECT_EQ(directory_names(out), std::vector<std::string>{"show.mp4"});
  }
}

}  // namespace
