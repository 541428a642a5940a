/*
 * Tests options_parse through a wrapper that puts the program name before the arguments. One table
 * of command lines must yield Options that differ from the defaults only as each case's lambda
 * sets. Another table must yield an OptionsExit with the given status and first lines. Every
 * non-zero exit must end its error text with one pointer to --help, and the help text must mention
 * every option, key and status. Options is compared with a local equality over its fields.
 */
#include "app/build_info.h"
#include "app/options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Taken by value, so inserting the program name leaves the case's vector untouched.
std::variant<Options, OptionsExit> parse(std::vector<const char*> args) {
  args.insert(args.begin(), "tuk");
  return options_parse(args);
}

// Text without a newline comes back whole, since find gives npos and substr then takes everything.
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

// Equal here means equal in exactly these fifteen fields.
bool operator==(const Options& a, const Options& b) {
  return a.data_dir == b.data_dir && a.windowed == b.windowed && a.zoom == b.zoom && a.keep_aspect == b.keep_aspect &&
         a.vsync == b.vsync && a.mute == b.mute && a.record_path == b.record_path && a.still == b.still &&
         a.still_seconds == b.still_seconds && a.still_path == b.still_path && a.scale == b.scale && a.fps == b.fps &&
         a.quality == b.quality && a.timedemo == b.timedemo && a.headless == b.headless;
}

TEST(OptionsTest, CommandLinesThatRunTheShow) {
  // An existing directory, as --data must name one. The string lives through the loop because the
  // case keeps only its c_str pointer.
  const std::string here = std::filesystem::current_path().string();
  struct Case {
    std::vector<const char*> args;
    std::function<void(Options&)> expect;  // what the options differ in from the defaults
  };
  // Each Options case begins from the defaults. A repeated option keeps its last value: --zoom 4
  // --zoom 1 gives 1. The last --still supplies both of its values (7 and b.png), while --scale
  // and --fps given between still count. --zoom=4 works like --zoom 4.
  const Case cases[] = {
      {{}, [](Options&) {}},
      {{"--windowed"}, [](Options& o) { o.windowed = true; }},
      {{"--zoom", "2"}, [](Options& o) { o.zoom = 2; }},
      {{"--zoom=4"}, [](Options& o) { o.zoom = 4; }},
      {{"--zoom", "4", "--zoom", "1"}, [](Options& o) { o.zoom = 1; }},
      {{"--data", here.c_str()}, [&](Options& o) { o.data_dir = here; }},
      {{"--mute", "--vsync", "--keep-aspect", "--zoom", "2", "--windowed", "--data", "."},
       [](Options& o) {
         o.data_dir = ".";
         // The chained assignment sets all four flags to true.
         o.windowed = o.keep_aspect = o.vsync = o.mute = true;
         o.zoom = 2;
       }},
      {{"--record", "show.mp4"}, [](Options& o) { o.record_path = "show.mp4"; }},
      {{"--record", "show.webm", "--fps", "25", "--scale", "1", "--quality", "high", "--data", "."},
       [](Options& o) {
         o.record_path = "show.webm";
         o.fps = 25;
         o.scale = 1;
         o.quality = EncoderQuality::high;
         o.data_dir = ".";
       }},
      {{"--still", "42", "moment.png"},
       [](Options& o) {
         o.still = true;
         o.still_seconds = 42;
         o.still_path = "moment.png";
       }},
      {{"--timedemo"}, [](Options& o) { o.timedemo = true; }},
      {{"--timedemo", "--headless", "--fps", "30"},
       [](Options& o) {
         o.timedemo = o.headless = true;
         o.fps = 30;
       }},
      {{"--timedemo", "--zoom", "2", "--vsync", "--mute"},
       [](Options& o) {
         o.timedemo = o.vsync = o.mute = true;
         o.zoom = 2;
       }},
      {{"--still", "0.5", "a.png", "--scale", "4", "--fps", "30", "--still", "7", "b.png"},
       [](Options& o) {
         o.still = true;
         o.still_seconds = 7;
         o.still_path = "b.png";
         o.scale = 4;
         o.fps = 30;
       }},
  };
  for (const Case& c : cases) {
    std::variant<Options, OptionsExit> parsed = parse(c.args);
    // The stream is evaluated only when the assertion fails, which is when the result holds
    // OptionsExit, so std::get cannot throw there.
    ASSERT_TRUE(std::holds_alternative<Options>(parsed))
        << c.args.size() << " arguments: " << std::get<OptionsExit>(parsed).err;
    Options expected;
    // Starts from a default Options and applies only the case's differences.
    c.expect(expected);
    EXPECT_TRUE(std::get<Options>(parsed) == expected) << c.args.size() << " arguments";
  }
}

TEST(OptionsTest, CommandLinesThatEndAtOnce) {
  struct Case {
    std::vector<const char*> args;
    int status;
    std::string out;  // first line
    std::string err;  // first line
  };
  const std::string version = "tuk " + std::string(TUK_VERSION);
  // Help and version exit with 0 and write to standard output. Every rejected line exits with 2
  // and writes nothing there. Conflicts are reported whatever the order: --zoom given before
  // --record still reads "--record excludes --zoom". A word starting with -- is never taken as a
  // value, so --zoom --windowed lacks its value. Both values of --still must follow it directly.
  // An empty FILE is rejected even when more options follow.
  const Case cases[] = {
      {{"--version"}, 0, version, ""},
      {{"--help"}, 0, version + ": a real-time winter demo drawn by the CPU", ""},
      {{"-h"}, 0, version + ": a real-time winter demo drawn by the CPU", ""},
      {{"--fullscreen"}, 2, "", "tuk: The following argument was not expected: --fullscreen"},
      {{"dance.avi"}, 2, "", "tuk: The following argument was not expected: dance.avi"},
      {{"--zoom", "3"}, 2, "", "tuk: --zoom: must be 1, 2 or 4, not 3"},
      {{"--zoom", "two"}, 2, "", "tuk: --zoom: must be 1, 2 or 4, not two"},
      {{"--zoom"}, 2, "", "tuk: --zoom expects a value right after it: 1|2|4"},
      {{"--zoom", "--windowed"}, 2, "", "tuk: --zoom expects a value right after it: 1|2|4"},
      {{"--data"}, 2, "", "tuk: --data expects a value right after it: DIR"},
      {{"--data", "/nonexistent/tuk"}, 2, "", "tuk: --data: Directory does not exist: /nonexistent/tuk"},
      {{"--record", "a.mp4", "--still", "1", "b.png"}, 2, "", "tuk: --record excludes --still"},
      {{"--record", "a.mp4", "--windowed"}, 2, "", "tuk: --record excludes --windowed"},
      {{"--still", "1", "b.png", "--mute"}, 2, "", "tuk: --still excludes --mute"},
      {{"--zoom", "2", "--record", "a.mp4"}, 2, "", "tuk: --record excludes --zoom"},
      {{"--scale", "2"}, 2, "", "tuk: --scale requires --record or --still"},
      {{"--fps", "30", "--windowed"}, 2, "", "tuk: --fps requires --record, --still or --timedemo"},
      {{"--timedemo", "--record", "a.mp4"}, 2, "", "tuk: --timedemo excludes --record"},
      {{"--still", "1", "b.png", "--timedemo"}, 2, "", "tuk: --timedemo excludes --still"},
      {{"--headless"}, 2, "", "tuk: --headless requires --timedemo"},
      {{"--timedemo", "--headless", "--zoom", "2"}, 2, "", "tuk: --headless excludes --zoom"},
      {{"--timedemo", "--scale", "2"}, 2, "", "tuk: --scale requires --record or --still"},
      {{"--timedemo", "--quality", "low"}, 2, "", "tuk: --quality requires --record"},
      {{"--quality", "high"}, 2, "", "tuk: --quality requires --record"},
      {{"--still", "1", "b.png", "--quality", "high"}, 2, "", "tuk: --quality requires --record"},
      {{"--record", "a.mp4", "--scale", "9"}, 2, "", "tuk: --scale: Value 9 not in range 1 to 8"},
      {{"--record", "a.mp4", "--fps", "0"}, 2, "", "tuk: --fps: Value 0 not in range 1 to 240"},
      {{"--record", "a.mp4", "--fps", "241"}, 2, "", "tuk: --fps: Value 241 not in range 1 to 240"},
      {{"--record", "a.mp4", "--quality", "best"}, 2, "", "tuk: --quality: must be low, medium or high, not best"},
      {{"--record"}, 2, "", "tuk: --record expects a value right after it: FILE"},
      {{"--still", "-1", "b.png"}, 2, "", "tuk: --still: SECONDS must be a number of seconds, 0 or more, not -1"},
      {{"--still", "nan", "b.png"}, 2, "", "tuk: --still: SECONDS must be a number of seconds, 0 or more, not nan"},
      {{"--still", "soon", "b.png"}, 2, "", "tuk: --still: SECONDS must be a number of seconds, 0 or more, not soon"},
      {{"--still", "1"}, 2, "", "tuk: --still expects 2 values right after it: SECONDS FILE.png"},
      // Options between its two values.
      {{"--still", "75", "--scale", "4", "x.png"},
       2,
       "",
       "tuk: --still expects 2 values right after it: SECONDS FILE.png"},
      {{"--still", "--scale", "4", "75", "x.png"},
       2,
       "",
       "tuk: --still expects 2 values right after it: SECONDS FILE.png"},
      {{"--record", ""}, 2, "", "tuk: --record: FILE must not be empty"},
      {{"--record", "", "--fps", "30"}, 2, "", "tuk: --record: FILE must not be empty"},
      {{"--still", "5", ""}, 2, "", "tuk: --still: FILE.png must not be empty"},
  };
  for (const Case& c : cases) {
    std::variant<Options, OptionsExit> parsed = parse(c.args);
    // Rows are labelled by their first argument; the exit table has no empty rows.
    ASSERT_TRUE(std::holds_alternative<OptionsExit>(parsed)) << c.args[0];
    const OptionsExit& exit = std::get<OptionsExit>(parsed);
    EXPECT_EQ(exit.status, c.status) << c.args[0];
    EXPECT_EQ(first_line(exit.out), c.out) << c.args[0];
    EXPECT_EQ(first_line(exit.err), c.err) << c.args[0];
    if (c.status != 0) {
      // Everything after the first newline must be this one line. With no newline at all, find
      // gives npos, npos + 1 wraps to 0, and the whole text is compared, so the check fails.
      EXPECT_EQ(exit.err.substr(exit.err.find('\n') + 1), "Run with --help for more information.\n");
    }
  }
}

TEST(OptionsTest, HelpNamesEveryOptionTheKeysAndTheExitStatuses) {
  // std::get throws if parsing returned Options instead, and the test then fails on the uncaught
  // exception.
  const std::string help = std::get<OptionsExit>(parse({"--help"})).out;
  for (const char* text :
       {"--help", "--version", "--data DIR", "--windowed", "--zoom 1|2|4", "--keep-aspect", "--vsync", "--mute",
        "--record FILE", "--still SECONDS FILE.png", "--scale 1..8", "--fps 1..240", "--quality low|medium|high",
        "--timedemo", "--headless", "Escape", "Alt+1", "TUK_DATA", "Exit status"}) {
    // Each text need only appear somewhere in the help.
    EXPECT_NE(help.find(text), std::string::npos) << text;
  }
}

}  // namespace
