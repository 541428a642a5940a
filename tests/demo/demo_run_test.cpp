// The whole program on an X server of its own (run inside with_xvfb.sh): a
// fixture data set, SDL's disk audio driver, screenshots read back from the
// root window, keys from xdotool.
#include "tests/app/demo_fixtures.h"
#include "tests/support/disk_audio.h"

// Before the X11 headers, whose macros (None, Bool) collide with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

// The render area fills the 1024 x 768 screen at twice its size.
constexpr int SCALE = 2;

// Video colours: a green first second marks the start of every playback.
// Saturated, since the motion-JPEG coding shifts colours by a dozen or more.
constexpr uint32_t VIDEO_START_RGB = 0x00FF00;
constexpr uint32_t VIDEO_REST_RGB = 0x0000FF;
constexpr int VIDEO_TOLERANCE = 48;
constexpr VideoSegment TEN_SECOND_VIDEO[] = {{10, VIDEO_START_RGB}, {90, VIDEO_REST_RGB}};

// The screen through a connection of our own; colours as 0xRRGGBB with each
// channel's bits at the top of its byte (so depth 16 reads a little darker).
class Screen {
 public:
  Screen() : display_(XOpenDisplay(nullptr)) {}
  ~Screen() {
    if (display_) {
      XCloseDisplay(display_);
    }
  }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  bool open() const { return display_ != nullptr; }
  int width() const { return DisplayWidth(display_, DefaultScreen(display_)); }
  int depth() const { return DefaultDepth(display_, DefaultScreen(display_)); }
  int height() const { return DisplayHeight(display_, DefaultScreen(display_)); }

  std::vector<uint32_t> read() const {
    std::vector<uint32_t> pixels;
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), 0, 0, width(), height(), AllPlanes, ZPixmap);
    if (!image) {
      return pixels;
    }
    const Visual* visual = DefaultVisual(display_, DefaultScreen(display_));
    for (int y = 0; y < height(); ++y) {
      for (int x = 0; x < width(); ++x) {
        const unsigned long p = XGetPixel(image, x, y);
        pixels.push_back(channel(p, visual->red_mask) << 16 | channel(p, visual->green_mask) << 8 |
                         channel(p, visual->blue_mask));
      }
    }
    XDestroyImage(image);
    return pixels;
  }

  uint32_t pixel(int x, int y) const {
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) {
      return 0;
    }
    const Visual* visual = DefaultVisual(display_, DefaultScreen(display_));
    const unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return channel(p, visual->red_mask) << 16 | channel(p, visual->green_mask) << 8 | channel(p, visual->blue_mask);
  }

 private:
  static uint32_t channel(unsigned long pixel, unsigned long mask) {
    return static_cast<uint32_t>(((pixel & mask) >> std::countr_zero(mask)) << (8 - std::popcount(mask))) & 0xFF;
  }

  Display* display_;
};

// Every channel within the tolerance; the default allows for the 5-6-5 screen.
bool near(uint32_t a, uint32_t b, int tolerance = 12) {
  for (int shift : {0, 8, 16}) {
    const int difference = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (std::abs(difference) > tolerance) {
      return false;
    }
  }
  return true;
}

std::string hex(uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "%06X", rgb & 0xFFFFFF);
  return text;
}

// One run of tuk in its own working directory, with the given options.
class Demo {
 public:
  // With `output`, standard output goes to that descriptor.
  Demo(const std::filesystem::path& directory, const std::filesystem::path& audio_file,
       std::vector<const char*> options = {}, int output = -1) {
    options.insert(options.begin(), TUK_BINARY);
    options.push_back(nullptr);
    started_ = Clock::now();
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(directory.c_str()) != 0 || (output >= 0 && dup2(output, STDOUT_FILENO) < 0)) {
        _exit(127);
      }
      setenv("SDL_AUDIODRIVER", "disk", 1);
      setenv("SDL_DISKAUDIOFILE", audio_file.c_str(), 1);
      execv(TUK_BINARY, const_cast<char* const*>(options.data()));
      _exit(127);
    }
  }
  ~Demo() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Demo(const Demo&) = delete;
  Demo& operator=(const Demo&) = delete;

  double seconds() const { return Seconds(Clock::now() - started_).count(); }

  // Processor seconds the process has used so far, all its threads together.
  double processor_seconds() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The fields after the command name, which ends with the last ')'; the
    // user and system times are the 12th and 13th of them.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 1; i <= 13 && fields >> field; ++i) {
      if (i >= 12) {
        ticks += std::stod(field);
      }
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
  }

  // The exit status once the process has ended, else nothing.
  std::optional<int> ended() {
    if (!status_) {
      int raw = 0;
      if (waitpid(pid_, &raw, WNOHANG) == pid_) {
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      }
    }
    return status_;
  }

  std::optional<int> wait_for_end(double timeout_seconds) {
    const double deadline = seconds() + timeout_seconds;
    while (!ended() && seconds() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ended();
  }

  void sleep_until(double at_seconds) const {
    const double wait = at_seconds - seconds();
    if (wait > 0) {
      std::this_thread::sleep_for(Seconds(wait));
    }
  }

 private:
  pid_t pid_ = -1;
  Clock::time_point started_;
  std::optional<int> status_;
};

void press_escape() {
  ASSERT_EQ(std::system("w=$(xdotool search --onlyvisible --name '^tuk$' | head -n 1) && "
                        "xdotool windowfocus --sync \"$w\" key Escape"),
            0);
}

class DemoRunTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(screen.open()) << "needs an X server (run inside with_xvfb.sh)";
    const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    directory = std::filesystem::temp_directory_path() / ("tuk_demo_" + std::to_string(::getpid()) + "_" + name);
    std::filesystem::create_directories(directory);
    audio_file = directory / "audio.raw";
    screenshots = std::filesystem::path(SCREENSHOT_DIR) / (name + "_depth" + std::to_string(screen.depth()));
    std::filesystem::create_directories(screenshots);
  }
  void TearDown() override { std::filesystem::remove_all(directory); }

  // Render-area pixel (x, y) as the screen shows it.
  uint32_t shown(const std::vector<uint32_t>& pixels, int x, int y) const {
    return pixels[static_cast<std::size_t>((SCALE * y + 1) * screen.width() + SCALE * x + 1)];
  }

  void save(const std::vector<uint32_t>& pixels, const std::string& name) const {
    write_png(
        screenshots / (name + ".png"), screen.width(), screen.height(),
        [&](int x, int y) { return 0xFF000000u | pixels[static_cast<std::size_t>(y * screen.width() + x)]; }, false);
  }

  // What every scene frame shows, with the picture of `stage` on the right.
  void expect_scene(const std::vector<uint32_t>& pixels, const StagePicture& stage) const {
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(screen.width() * screen.height()));
    const int centre_x = stage.x + stage.width / 2;
    const int centre_y = stage.y + stage.height / 2;
    EXPECT_TRUE(near(shown(pixels, centre_x, centre_y), stage.colour))
        << stage.name << " shows " << hex(shown(pixels, centre_x, centre_y));
    EXPECT_TRUE(near(shown(pixels, 500, 370), 0xFFFFFF)) << "white half " << hex(shown(pixels, 500, 370));
    // Under the scroller's transparent pixels: grey, the divider black.
    EXPECT_TRUE(near(shown(pixels, 245, 200), 0x7F7F7F)) << "grey half " << hex(shown(pixels, 245, 200));
    EXPECT_TRUE(near(shown(pixels, 256, 200), 0x000000)) << "divider " << hex(shown(pixels, 256, 200));
    EXPECT_TRUE(near(shown(pixels, 5 + SCROLLER_BAR_FIRST + 5, 200), 0xFE7F00)) << "scroller bar";
    // Snow: white flakes left of column 240 (outside the bar), none from there to the divider.
    int flake_pixels = 0;
    for (int y = 0; y < 384; ++y) {
      for (int x = 0; x < 256; ++x) {
        const bool in_bar = x >= 5 + SCROLLER_BAR_FIRST && x <= 5 + SCROLLER_BAR_LAST;
        const uint32_t p = shown(pixels, x, y);
        if (!in_bar && (p & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) > 0xC0) {
          ++flake_pixels;
          EXPECT_LT(x, 240) << "snow at " << x << "," << y;
        }
      }
    }
    EXPECT_GT(flake_pixels, 20);
  }

  Screen screen;
  std::filesystem::path directory;
  std::filesystem::path audio_file;
  std::filesystem::path screenshots;
};

TEST_F(DemoRunTest, PlaysTheWholeShowAndExits) {
  write_demo_data_set(directory, TEN_SECOND_VIDEO);
  Demo demo(directory, audio_file);

  // Halfway through each picture's 20 seconds.
  for (std::size_t stage = 0; stage < STAGE_PICTURES.size(); ++stage) {
    demo.sleep_until(10.0 + 20.0 * static_cast<double>(stage));
    ASSERT_FALSE(demo.ended()) << "ended during the scenes";
    const std::vector<uint32_t> pixels = screen.read();
    save(pixels, "scene_" + std::to_string(stage));
    expect_scene(pixels, STAGE_PICTURES[stage]);
  }

  // The video over the whole screen: count how often it starts again.
  int playbacks = 0;
  bool showing_start = false;
  bool saved = false;
  while (!demo.ended() && demo.seconds() < 220.0) {
    const uint32_t p = screen.pixel(100, 600);
    const bool start = near(p, VIDEO_START_RGB, VIDEO_TOLERANCE);
    playbacks += start && !showing_start;
    showing_start = start;
    if (!saved && near(p, VIDEO_REST_RGB, VIDEO_TOLERANCE)) {
      const std::vector<uint32_t> pixels = screen.read();
      save(pixels, "video");
      EXPECT_TRUE(near(pixels[0], VIDEO_REST_RGB, VIDEO_TOLERANCE)) << hex(pixels[0]);
      EXPECT_TRUE(near(pixels.back(), VIDEO_REST_RGB, VIDEO_TOLERANCE)) << hex(pixels.back());
      saved = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(demo.ended(), std::optional<int>(0));
  // Entered just after 100 s, a 10 s video is tested before its passes at
  // about 100, 100, 110, 120 and 130 s; the sixth test finds 140 s passed.
  EXPECT_EQ(playbacks, 5);
  EXPECT_TRUE(saved);
  EXPECT_TRUE(is_audible(read_disk_audio(audio_file)));
}

TEST_F(DemoRunTest, EscapeDuringTheScenesExitsWithZero) {
  write_demo_data_set(directory, TEN_SECOND_VIDEO);
  Demo demo(directory, audio_file);
  demo.sleep_until(5.0);
  ASSERT_FALSE(demo.ended());
  const std::vector<uint32_t> pixels = screen.read();
  save(pixels, "scene");
  expect_scene(pixels, STAGE_PICTURES[0]);
  press_escape();
  EXPECT_EQ(demo.wait_for_end(5.0), std::optional<int>(0));
}

TEST_F(DemoRunTest, EscapeDuringTheVideoExitsWithZero) {
  write_demo_data_set(directory, TEN_SECOND_VIDEO);
  Demo demo(directory, audio_file);
  demo.sleep_until(95.0);
  while (!demo.ended() && demo.seconds() < 130.0 && !near(screen.pixel(100, 600), VIDEO_REST_RGB, VIDEO_TOLERANCE)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_FALSE(demo.ended());
  save(screen.read(), "video");
  press_escape();
  EXPECT_EQ(demo.wait_for_end(5.0), std::optional<int>(0));
}

// On a 1920 x 1080 screen: the scenes and the film both stay in the window,
// which keeps its opening size and place.
TEST_F(DemoRunTest, WindowedShowKeepsTheFilmInTheWindow) {
  ASSERT_EQ(screen.width(), 1920) << "run inside with_xvfb.sh 1920x1080x24";
  constexpr int LEFT = 704, TOP = 348, RIGHT = LEFT + 511, BOTTOM = TOP + 383;
  const std::pair<int, int> outside[] = {{LEFT - 1, TOP - 1}, {RIGHT + 1, BOTTOM + 1}, {100, 100}, {1800, 1000}};
  const uint32_t background = screen.pixel(100, 100);
  write_demo_data_set(directory, TEN_SECOND_VIDEO);
  Demo demo(directory, audio_file, {"--windowed"});

  demo.sleep_until(5.0);
  ASSERT_FALSE(demo.ended());
  std::vector<uint32_t> pixels = screen.read();
  save(pixels, "scene");
  const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y * screen.width() + x)]; };
  const StagePicture& intro = STAGE_PICTURES[0];
  EXPECT_TRUE(near(at(LEFT + intro.x + intro.width / 2, TOP + intro.y + intro.height / 2), intro.colour));
  EXPECT_TRUE(near(at(LEFT + 245, TOP + 200), 0x7F7F7F)) << hex(at(LEFT + 245, TOP + 200));
  for (const auto& [x, y] : outside) {
    EXPECT_EQ(at(x, y), background) << x << "," << y;
  }

  demo.sleep_until(95.0);
  while (!demo.ended() && demo.seconds() < 130.0 &&
         !near(screen.pixel(LEFT + 256, TOP + 192), VIDEO_REST_RGB, VIDEO_TOLERANCE)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_FALSE(demo.ended());
  pixels = screen.read();
  save(pixels, "video");
  for (const auto& [x, y] : {std::pair{LEFT, TOP}, std::pair{RIGHT, BOTTOM}}) {
    EXPECT_TRUE(near(at(x, y), VIDEO_REST_RGB, VIDEO_TOLERANCE)) << x << "," << y << " " << hex(at(x, y));
  }
  for (const auto& [x, y] : outside) {
    EXPECT_EQ(at(x, y), background) << x << "," << y;
  }
  press_escape();
  EXPECT_EQ(demo.wait_for_end(5.0), std::optional<int>(0));
}

// A terminal shows each line as it comes: the name of a picture that fails
// must arrive as one, while the demo runs.
TEST_F(DemoRunTest, AFailedPictureIsNamedOnTheTerminalAtOnce) {
  write_demo_data_set(directory, TEN_SECOND_VIDEO);
  std::ofstream(directory / "intro.png", std::ios::trunc) << "not a picture";
  int terminal = -1;
  int terminal_side = -1;
  ASSERT_EQ(openpty(&terminal, &terminal_side, nullptr, nullptr, nullptr), 0);
  Demo demo(directory, audio_file, {}, terminal_side);
  close(terminal_side);

  std::string shown;
  while (shown.find("intro.png\r\n") == std::string::npos && !demo.ended() && demo.seconds() < 20.0) {
    pollfd ready{terminal, POLLIN, 0};
    char bytes[256];
    if (poll(&ready, 1, 100) == 1) {
      const ssize_t count = read(terminal, bytes, sizeof bytes);
      if (count <= 0) {
        break;
      }
      shown.append(bytes, static_cast<std::size_t>(count));
    }
  }
  EXPECT_EQ(shown, "intro.png\r\n");
  ASSERT_FALSE(demo.ended());
  press_escape();
  EXPECT_EQ(demo.wait_for_end(5.0), std::optional<int>(0));
  close(terminal);
}

// With a film that cannot be played the finale still lasts until 140 s; the
// window stays responsive meanwhile and the process waits without spinning.
TEST_F(DemoRunTest, EscapeDuringAnUnplayableFilmExitsWithZero) {
  write_demo_data_set(directory, TEN_SECOND_VIDEO);
  std::ofstream(directory / "data" / "dance.avi", std::ios::binary | std::ios::trunc) << std::string(64 * 1024, '\0');
  Demo demo(directory, audio_file);
  demo.sleep_until(101.0);
  ASSERT_FALSE(demo.ended());
  const double processor_before = demo.processor_seconds();
  const double wall_before = demo.seconds();
  demo.sleep_until(105.0);
  ASSERT_FALSE(demo.ended());
  const double busy = (demo.processor_seconds() - processor_before) / (demo.seconds() - wall_before);
  EXPECT_LT(busy, 0.5) << "share of a core used while the finale waits";
  press_escape();
  EXPECT_EQ(demo.wait_for_end(3.0), std::optional<int>(0));
}

}  // namespace
