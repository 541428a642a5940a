/*
 * Turns argv into an Options value, or into an OptionsExit carrying text and a status, with CLI11;
 * every error is caught and rendered into strings, never printed. check_values_follow first scans
 * the raw words for options that lack their values. CLI11 then parses and validates each option,
 * and check_combinations settles which modes exclude or require which options. Last, the --record,
 * --still and --quality values get their own checks and are copied into Options.
 */
#include "app/options.h"

#include "app/build_info.h"

#include <CLI/CLI.hpp>

#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>

namespace {

constexpr const char* FOOTER = R"(Keys:
  Escape, or closing the window   quit (also during the film)
  Alt+1, Alt+2, Alt+4             window at 1, 2 or 4 times its opening size

--record and --still need no display and no sound card. The recording runs
the show on a clock of its own, frame by frame, and is faster than watching
on two cores, but for .webm at --scale 3 and above.
--timedemo runs the scenes on that clock as fast as the machine draws them,
in the window when there is a display, with no sound, and prints the times.

The data set is looked up in the working directory, then in its data/, then
in the --data directory, in $TUK_DATA and in <prefix>/share/tuk.

Exit status: 0 at the end of the show or on quit, 1 when no display can be
opened or a recording or still fails, 2 for a wrong command line or a refused
recording, 70 after a crash, 128 + the signal when a recording or still is
stopped (130 for Ctrl+C).)";

// Both the --quality validator and the lookup after parsing read this map, so a word added here is
// accepted by both.
const std::map<std::string, EncoderQuality> QUALITIES{
    {"low", EncoderQuality::low}, {"medium", EncoderQuality::medium}, {"high", EncoderQuality::high}};

// A moment of the show in seconds: a finite decimal number, 0 or more.
std::optional<double> moment(const std::string& text) {
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  // strtod must consume the whole text: "12s" stops at "s" and is refused, as are an empty text,
  // "inf", "nan" and "-1"; "7.5" gives 7.5.
  if (text.empty() || *end != '\0' || !std::isfinite(seconds) || seconds < 0) {
    return std::nullopt;
  }
  return seconds;
}

// Every value of an option must follow it directly: a value missing, or
// another option in its place (--still 75 --scale 4 x.png), is answered with
// what the option expects rather than with the words left over.
void check_values_follow(const CLI::App& app, std::span<const char* const> args) {
  // Starts at 1 to skip argv[0]; any word that does not begin with -- or names no known option is
  // left to CLI11.
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string name = args[i];
    const CLI::Option* option = name.starts_with("--") ? app.get_option_no_throw(name) : nullptr;
    if (option == nullptr) {
      continue;
    }
    // The minimum count of values: 2 for the --still pair, none for a flag. In "--still 75 --scale
    // 4 x.png" the second value is "--scale", so this throws that --still expects 2 values right
    // after it.
    const auto values = static_cast<std::size_t>(option->get_items_expected_min());
    for (std::size_t v = 1; v <= values; ++v) {
      if (i + v >= args.size() || std::string_view(args[i + v]).starts_with("--")) {
        throw CLI::ArgumentMismatch(name + " expects " +
                                    (values == 1 ? "a value" : std::to_string(values) + " values") +
                                    " right after it: " + option->get_type_name());
      }
    }
    i += values;
  }
}

// One line naming what is wrong, then where to read more.
std::string failure_message(const CLI::App*, const CLI::Error& error) {
  // Installed as the app's failure message, so app.exit writes this line in place of CLI11's own
  // text for errors.
  return "tuk: " + std::string(error.what()) + "\nRun with --help for more information.\n";
}

}  // namespace

std::variant<Options, OptionsExit> options_parse(std::span<const char* const> args) {
  Options options;
  // The second argument is the program name shown in usage lines.
  CLI::App app{"tuk " + std::string(TUK_VERSION) + ": a real-time winter demo drawn by the CPU", "tuk"};
  app.get_formatter()->column_width(22);
  app.footer(FOOTER);
  app.failure_message(failure_message);
  // A repeated option keeps its last value, as shells and scripts expect.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);

  app.set_version_flag("--version", "tuk " + std::string(TUK_VERSION), "Print the version and exit");
  // Emptying the validator's description keeps it out of --help, which shows the type name alone;
  // CLI11 checks that the directory exists while parsing.
  app.add_option("--data", options.data_dir, "Look for the data set in DIR too (after ./ and ./data/)")
      ->check(CLI::ExistingDirectory.description(""))
      ->type_name("DIR");
  app.add_flag("--windowed", options.windowed,
               "A normal window to move and resize, from start to end, the film included");
  app.add_option("--zoom", options.zoom, "Open the window at 1, 2 or 4 times its size")
      ->check(CLI::Validator(
          [](const std::string& value) {
            // Compared as text, so "02" or "2.0" is refused even though either would read as 2.
            return value == "1" || value == "2" || value == "4" ? std::string() : "must be 1, 2 or 4, not " + value;
          },
          ""))
      ->type_name("1|2|4");
  app.add_flag("--keep-aspect", options.keep_aspect, "Keep the picture's aspect, centred on black");
  app.add_flag("--vsync", options.vsync, "Present in step with the display's refresh");
  app.add_flag("--mute", options.mute, "Open no audio device; the show runs silent");

  CLI::Option* record =
      app.add_option("--record", options.record_path, "Record the whole show with its sound into FILE (.mp4 or .webm)")
          ->type_name("FILE");
  // The two words land in a pair and reach Options only after parsing, once SECONDS has passed
  // moment() and FILE.png is known not to be empty.
  std::pair<std::string, std::string> still;
  CLI::Option* still_option =
      app.add_option("--still", still, "Write the frame shown SECONDS into the show as a PNG picture")
          ->type_name("SECONDS FILE.png");
  CLI::Option* scale =
      app.add_option("--scale", options.scale, "Record or picture the frame at 1 to 8 times its size (default 2)")
          ->check(CLI::Range(1, 8).description(""))
          ->type_name("1..8");
  CLI::Option* fps =
      app.add_option("--fps", options.fps, "Frames a second of the recording, still or timedemo (default 60)")
          ->check(CLI::Range(1, 240).description(""))
          ->type_name("1..240");
  // Kept as text here; QUALITIES maps it to an EncoderQuality once parsing succeeds.
  std::string quality_name;
  CLI::Option* quality =
      app.add_option("--quality", quality_name, "Picture and sound quality of the recording (default medium)")
          ->check(CLI::Validator(
              [](const std::string& value) {
                return QUALITIES.contains(value) ? std::string() : "must be low, medium or high, not " + value;
              },
              ""))
          ->type_name("low|medium|high");
  CLI::Option* timedemo = app.add_flag("--timedemo", options.timedemo,
                                       "Draw the scenes as fast as they go on the show's clock and report the times");
  CLI::Option* headless =
      app.add_flag("--headless", options.headless, "Run the timedemo without a window, even with a display");
  // A recording or a still opens no window and no sound device. Checked
  // after parsing rather than declared, which would crowd --help.
  const std::array live_options{app.get_option("--windowed"), app.get_option("--zoom"), app.get_option("--keep-aspect"),
                                app.get_option("--vsync"), app.get_option("--mute")};
  // Runs after parse, so count() reflects the command line; each rule throws a CLI11 error, which
  // the catch below turns into OPTIONS_USAGE_STATUS.
  const auto check_combinations = [&] {
    // --record excludes --still, and --timedemo excludes either of them.
    if (record->count() > 0 && still_option->count() > 0) {
      throw CLI::ExcludesError("--record", "--still");
    }
    for (CLI::Option* other : {record, still_option}) {
      if (timedemo->count() > 0 && other->count() > 0) {
        throw CLI::ExcludesError("--timedemo", other->get_name());
      }
    }
    if (headless->count() > 0 && timedemo->count() == 0) {
      throw CLI::RequiresError("--headless", "--timedemo");
    }
    // --record, --still or --headless rules out every window and sound option: "--record a.mp4
    // --mute" is refused as --record excluding --mute.
    for (CLI::Option* instead : {record, still_option, headless}) {
      for (CLI::Option* live : live_options) {
        if (instead->count() > 0 && live->count() > 0) {
          throw CLI::ExcludesError(instead->get_name(), live->get_name());
        }
      }
    }
    // These options are accepted only with a mode that uses them: --scale with a recording or a
    // still, --fps also with the timedemo, and --quality with a recording alone.
    if (scale->count() > 0 && record->count() == 0 && still_option->count() == 0) {
      throw CLI::RequiresError("--scale", "--record or --still");
    }
    if (fps->count() > 0 && record->count() == 0 && still_option->count() == 0 && timedemo->count() == 0) {
      throw CLI::RequiresError("--fps", "--record, --still or --timedemo");
    }
    if (quality->count() > 0 && record->count() == 0) {
      throw CLI::RequiresError("--quality", "--record");
    }
  };

  try {
    // Runs before parse, so a missing value is reported by what the option expects rather than by
    // the words CLI11 would find left over.
    check_values_follow(app, args);
    // args still holds argv[0], which the argc/argv form of parse skips.
    app.parse(static_cast<int>(args.size()), args.data());
    check_combinations();
    // An empty name would otherwise read as no recording at all.
    if (record->count() > 0 && options.record_path.empty()) {
      throw CLI::ValidationError("--record", "FILE must not be empty");
    }
    if (still_option->count() > 0) {
      if (still.second.empty()) {
        throw CLI::ValidationError("--still", "FILE.png must not be empty");
      }
      // "--still 75 shot.png" sets 75 seconds and shot.png; "--still abc shot.png" is refused
      // here.
      const std::optional<double> seconds = moment(still.first);
      if (!seconds) {
        throw CLI::ValidationError("--still", "SECONDS must be a number of seconds, 0 or more, not " + still.first);
      }
      options.still = true;
      options.still_seconds = *seconds;
      options.still_path = still.second;
    }
    if (quality->count() > 0) {
      // at() finds the word, because the validator accepted only keys of QUALITIES.
      options.quality = QUALITIES.at(quality_name);
    }
  } catch (const CLI::ParseError& error) {
    std::ostringstream out;
    std::ostringstream err;
    // app.exit writes help and version text to out and errors to err, through failure_message. It
    // returns 0 for --help and --version, which stays 0; any other status becomes
    // OPTIONS_USAGE_STATUS.
    const int status = app.exit(error, out, err);
    return OptionsExit{status == 0 ? 0 : OPTIONS_USAGE_STATUS, out.str(), err.str()};
  }
  return options;
}
