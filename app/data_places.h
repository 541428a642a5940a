#pragma once

#include "assets/asset.h"

#include <span>
#include <string>
#include <vector>

// Where the data set is looked for beyond the working directory, and the hint
// given when it is not there.

struct DataPlaceInputs {
  std::string data_option;     // --data; empty when not given
  std::string environment;     // $TUK_DATA; empty when unset
  std::string program_dir;     // the directory of the running binary
  bool build_binary = false;   // the binary is the build tree's own
  std::string build_data_dir;  // the data set the build generates for it; empty: none
};

// The data directories in the order they are searched: --data, $TUK_DATA,
// <prefix>/share/tuk for a binary in <prefix>/bin or <prefix>/games, and for
// the build tree's binary the data set generated for it.
std::vector<std::string> data_places(const DataPlaceInputs& inputs);

// The inputs of this run: the option, the environment, the binary's place.
DataPlaceInputs data_place_inputs(const std::string& data_option);

// The data files the source's lookup does not find, by their names in the set.
std::vector<std::string> data_missing_files(const AssetSource& source);

// One line for standard error when files are missing: which places were
// searched and how to make the data set. Empty when nothing is missing.
std::string data_missing_hint(std::span<const std::string> missing, std::span<const std::string> places);

// Prints that line for the source, if any: the show runs with whatever it
// finds, as it always has; the hint says where to get the rest.
void data_report_missing(const AssetSource& source);
