/*
 * Finds where the data set may lie beyond the working directory, and tells the user when files are
 * missing. data_place_inputs gathers this run's option, environment variable and binary directory.
 * data_places turns those into an ordered list of directories. data_report_missing checks every
 * file in DATA_FILES against the source's lookup, using data_missing_files. It then prints one
 * hint from data_missing_hint that names the source's data_dirs as the places searched.
 */
#include "app/data_places.h"

#include "app/build_info.h"
#include "app/data_files.h"
#include "platform/program.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::vector<std::string> data_places(const DataPlaceInputs& inputs) {
  std::vector<std::string> places;
  // --data comes before $TUK_DATA; an empty value is skipped, and two equal values are both kept.
  for (const std::string& given : {inputs.data_option, inputs.environment}) {
    if (!given.empty()) {
      places.push_back(given);
    }
  }
  fs::path program_dir = fs::path(inputs.program_dir).lexically_normal();
  // A trailing separator survives normalising as an empty filename: "/usr/bin/" becomes
  // "/usr/bin", which then adds "/usr/share/tuk".
  if (!program_dir.has_filename()) {
    program_dir = program_dir.parent_path();  // a trailing separator
  }
  if (program_dir.filename() == "bin" || program_dir.filename() == "games") {
    places.push_back((program_dir.parent_path() / "share" / "tuk").string());
  }
  if (inputs.build_binary && !inputs.build_data_dir.empty()) {
    places.push_back(inputs.build_data_dir);
  }
  return places;
}

DataPlaceInputs data_place_inputs(const std::string& data_option) {
  DataPlaceInputs inputs;
  inputs.data_option = data_option;
  if (const char* environment = std::getenv("TUK_DATA")) {
    inputs.environment = environment;
  }
  inputs.program_dir = platform_program_dir();
  std::error_code error;
  // The error_code form makes a failed comparison, such as a build directory that no longer
  // exists, yield false instead of throwing.
  inputs.build_binary =
      !inputs.program_dir.empty() && fs::equivalent(inputs.program_dir, fs::path(TUK_BUILD_PROGRAM_DIR), error);
  inputs.build_data_dir = TUK_BUILD_DATA_DIR;
  return inputs;
}

std::vector<std::string> data_missing_files(const AssetSource& source) {
  std::vector<std::string> missing;
  for (const char* name : DATA_FILES) {
    if (!asset_find(source, name)) {
      missing.push_back(fs::path(name).filename().string());
    }
  }
  return missing;
}

std::string data_missing_hint(std::span<const std::string> missing, std::span<const std::string> places) {
  if (missing.empty()) {
    return {};
  }
  std::string hint = "tuk: ";
  // With every file missing the set counts as absent; otherwise the names follow, the first after
  // a space and the rest after commas, the first one recognised by its address.
  if (missing.size() == DATA_FILES.size()) {
    hint += "no data set";
  } else {
    hint += "data set incomplete, missing";
    for (const std::string& name : missing) {
      hint += (&name == &missing.front() ? " " : ", ") + name;
    }
  }
  hint += " in ./, ./data/";
  for (const std::string& place : places) {
    hint += ", " + place;
  }
  return hint + "; make it with tuk_datagen DIR (tools/datagen) and run tuk --data DIR or set TUK_DATA=DIR";
}

void data_report_missing(const AssetSource& source) {
  const std::string hint = data_missing_hint(data_missing_files(source), source.data_dirs);
  if (!hint.empty()) {
    std::fprintf(stderr, "%s\n", hint.c_str());
  }
}
