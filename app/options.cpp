#include "app/options.h"

#include "app/build_info.h"

#include <CLI/CLI.hpp>

#include <sstream>

namespace {

constexpr const char* FOOTER = R"(Keys:
  Escape, or closing the window   quit (also during the film)
  Alt+1, Alt+2, Alt+4             window at 1, 2 or 4 times its opening size

The data set is looked up in the working directory, then in its data/, then
in the --data directory, in $TUK_DATA and in <prefix>/share/tuk.

Exit status: 0 at the end of the show or on quit, 1 when no display can be
opened, 2 for a wrong command line, 70 after a crash.)";

// One line naming what is wrong, then where to read more.
std::string failure_message(const CLI::App*, const CLI::Error& error) {
  return "tuk: " + std::string(error.what()) + "\nRun with --help for more information.\n";
}

}  // namespace

std::variant<Options, OptionsExit> options_parse(std::span<const char* const> args) {
  Options options;
  CLI::App app{"tuk " + std::string(TUK_VERSION) + ": a real-time winter demo drawn by the CPU", "tuk"};
  app.get_formatter()->column_width(22);
  app.footer(FOOTER);
  app.failure_message(failure_message);
  // A repeated option keeps its last value, as shells and scripts expect.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);

  app.set_version_flag("--version", "tuk " + std::string(TUK_VERSION), "Print the version and exit");
  app.add_option("--data", options.data_dir, "Look for the data set in DIR too (after ./ and ./data/)")
      ->check(CLI::ExistingDirectory.description(""))
      ->type_name("DIR");
  app.add_flag("--windowed", options.windowed, "Stay in the window from start to end, the film included");
  app.add_option("--zoom", options.zoom, "Open the window at 1, 2 or 4 times its size")
      ->check(CLI::Validator(
          [](const std::string& value) {
            return value == "1" || value == "2" || value == "4" ? std::string() : "must be 1, 2 or 4, not " + value;
          },
          ""))
      ->type_name("1|2|4");
  app.add_flag("--keep-aspect", options.keep_aspect, "Keep the picture's aspect, centred on black");
  app.add_flag("--vsync", options.vsync, "Present in step with the display's refresh");
  app.add_flag("--mute", options.mute, "Open no audio device; the show runs silent");

  try {
    app.parse(static_cast<int>(args.size()), args.data());
  } catch (const CLI::ParseError& error) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = app.exit(error, out, err);
    return OptionsExit{status == 0 ? 0 : OPTIONS_USAGE_STATUS, out.str(), err.str()};
  }
  return options;
}
