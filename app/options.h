#pragma once

#include "app/record_request.h"
#include "app/show_clock.h"
#include "platform/encoder.h"

#include <span>
#include <string>
#include <variant>

// The command line. Every option is opt-in: with none, the show runs as it
// always has. To add one: a field here, one add_option/add_flag line in
// options_parse, a row in tests/app/options_test.cpp, and its line in the man
// page and the README's table.
struct Options {
  std::string data_dir;      // --data: searched after the working directory; empty: none
  bool windowed = false;     // --windowed: never full-screen, not even for the film
  int zoom = 1;              // --zoom: the opening window size, as Alt+1/2/4 make it
  bool keep_aspect = false;  // --keep-aspect: frame and film keep their aspect, centred on black
  bool vsync = false;        // --vsync: presents wait for the display's refresh
  bool mute = false;         // --mute: no audio device is opened

  // Instead of playing the show: record it, or write one moment as a picture.
  std::string record_path;  // --record FILE: the show into a video file; empty: no recording
  bool still = false;       // --still SECONDS FILE.png: one frame as a picture
  double still_seconds = 0;
  std::string still_path;
  int scale = RECORD_DEFAULT_SCALE;                 // --scale K: the frame K times as wide and high
  int fps = SHOW_DEFAULT_FPS;                       // --fps N: frames a second on the virtual clock (also --timedemo's)
  EncoderQuality quality = EncoderQuality::medium;  // --quality low|medium|high

  // Instead of playing the show: time its scenes.
  bool timedemo = false;  // --timedemo: the scenes on the virtual clock as fast as they draw, then a report
  bool headless = false;  // --headless: the timedemo without a window
};

// What main does instead of running the show: print `out` on standard output
// and `err` on standard error, then end with `status` (0 after --help and
// --version, OPTIONS_USAGE_STATUS for a wrong command line).
struct OptionsExit {
  int status = 0;
  std::string out;
  std::string err;
};

inline constexpr int OPTIONS_USAGE_STATUS = 2;

// Parses the arguments (argv[0] first). Opens nothing and prints nothing.
std::variant<Options, OptionsExit> options_parse(std::span<const char* const> args);
