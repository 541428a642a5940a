/*
 * Parses the command line once, prints and ends on help, version or a usage error, and sets the
 * asset source's data directories. It then runs one mode under the crash handler: a recording, a
 * still, a timedemo or the live show, tested in that order. The run functions are handed over
 * without arguments, so each copies its fields from the file-scope options pointer into its own
 * settings struct.
 */
#include "app/data_places.h"
#include "app/live.h"
#include "app/options.h"
#include "app/record.h"
#include "app/record_still.h"
#include "app/timedemo.h"
#include "assets/asset.h"
#include "display/display.h"
#include "platform/crash_handler.h"
#include "platform/interrupt.h"
#include "platform/program.h"

#include <cstdio>
#include <string>
#include <variant>

namespace {

// The command line, parsed before the crash handler takes over.
const Options* options = nullptr;

DisplaySettings display_settings(const Options& chosen) {
  DisplaySettings settings;
  settings.zoom = chosen.zoom;
  settings.keep_aspect = chosen.keep_aspect;
  settings.vsync = chosen.vsync;
  // Only --windowed gives the window its decorations.
  settings.decorated = chosen.windowed;
  return settings;
}

int run_live() {
  LiveSettings settings;
  settings.display = display_settings(*options);
  settings.windowed = options->windowed;
  settings.mute = options->mute;
  return live_run(settings);
}

int run_recording() {
  RecordSettings settings;
  settings.path = options->record_path;
  settings.fps = options->fps;
  settings.scale = options->scale;
  settings.quality = options->quality;
  return record_show(settings);
}

int run_still() {
  StillSettings settings;
  settings.seconds = options->still_seconds;
  settings.path = options->still_path;
  settings.fps = options->fps;
  settings.scale = options->scale;
  return record_still(settings);
}

int run_timedemo() {
  TimedemoSettings settings;
  settings.fps = options->fps;
  settings.headless = options->headless;
  settings.display = display_settings(*options);
  // Reported before the timedemo starts, as live_run does once its display is open.
  data_report_missing(asset_source);
  return timedemo_run(settings);
}

}  // namespace

int main(int argc, char** argv) {
  // A closed pipe, a full file or a closed output ends no run on the spot
  // and receives nothing meant for another file: the write fails, and the
  // run says so and cleans up.
  platform_ignore_write_signals();
  platform_hold_standard_streams();
  std::variant<Options, OptionsExit> parsed = options_parse({argv, static_cast<std::size_t>(argc)});
  if (const OptionsExit* exit = std::get_if<OptionsExit>(&parsed)) {
    std::fputs(exit->out.c_str(), stdout);
    std::fputs(exit->err.c_str(), stderr);
    return exit->status;
  }
  // The pointer refers to parsed, a local of main that outlives every run function called below.
  options = &std::get<Options>(parsed);
  // Set before any mode runs, so every asset lookup and every missing-data hint use the same
  // places.
  asset_source.data_dirs = data_places(data_place_inputs(options->data_dir));
  // options_parse already refuses --record with --still or --timedemo, so at most one of these
  // tests matches.
  if (!options->record_path.empty()) {
    return platform_run_with_crash_handler(run_recording);
  }
  if (options->still) {
    return platform_run_with_crash_handler(run_still);
  }
  if (options->timedemo) {
    return platform_run_with_crash_handler(run_timedemo);
  }
  return platform_run_with_crash_handler(run_live);
}
