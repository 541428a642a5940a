/*
 * Tests how the data directories are chosen and how an absent or partial data set is reported. A
 * table of inputs checks data_places; fixed messages check data_missing_hint. A scratch directory
 * holding every data file but one checks data_missing_files, first with the gap and then without
 * it.
 */
#include "app/data_files.h"
#include "app/data_places.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Places = std::vector<std::string>;

TEST(DataPlacesTest, OptionThenEnvironmentThenBesideTheProgram) {
  struct Case {
    DataPlaceInputs inputs;
    Places places;
  };
  const auto inputs = [](std::string option, std::string environment, std::string program_dir, bool build_binary) {
    return DataPlaceInputs{std::move(option), std::move(environment), std::move(program_dir), build_binary,
                           "/src/tuk/data"};
  };
  // Expected order is option, then environment, then a share directory beside the program's bin or
  // games directory. The program path is normalised first, so /opt/x/../y/bin/. gives
  // /opt/y/share/tuk. A directory that merely begins with bin, such as /opt/binary, adds nothing.
  // The build data directory is added only for the build binary, and only when non-empty.
  const Case cases[] = {
      {inputs("", "", "/home/me/src", false), {}},
      {inputs("d", "", "/home/me/src", false), {"d"}},
      {inputs("", "/srv/tuk", "/home/me/src", false), {"/srv/tuk"}},
      {inputs("d", "/srv/tuk", "/usr/bin/", false), {"d", "/srv/tuk", "/usr/share/tuk"}},
      {inputs("", "", "/usr/games", false), {"/usr/share/tuk"}},
      {inputs("", "", "/opt/moved/prefix/bin/", false), {"/opt/moved/prefix/share/tuk"}},
      {inputs("", "", "/opt/x/../y/bin/.", false), {"/opt/y/share/tuk"}},
      {inputs("", "", "/opt/binary", false), {}},
      {inputs("", "", "", false), {}},
      // The build tree's own binary: the data set the build made for it, last.
      {inputs("d", "", "/src/tuk/build/app/", true), {"d", "/src/tuk/data"}},
      {DataPlaceInputs{"", "", "/src/tuk/build/app/", true, ""}, {}},
  };
  for (const Case& c : cases) {
    // Program directory and option are streamed so a failing row can be told apart.
    EXPECT_EQ(data_places(c.inputs), c.places) << c.inputs.program_dir << " " << c.inputs.data_option;
  }
}

TEST(DataPlacesTest, HintNamesWhatIsMissingAndEveryPlaceSearched) {
  const Places places{"/srv/tuk", "/usr/share/tuk"};
  // Every non-empty hint ends with this same instruction.
  const std::string how = "; make it with tuk_datagen DIR (tools/datagen) and run tuk --data DIR or set TUK_DATA=DIR";
  // Nothing missing gives an empty hint, whatever places are passed.
  EXPECT_EQ(data_missing_hint({}, places), "");
  Places all;
  for (const char* name : DATA_FILES) {
    all.push_back(std::filesystem::path(name).filename().string());
  }
  // With every file missing the hint says no data set at all; ./ and ./data/ are always named
  // before the given places.
  EXPECT_EQ(data_missing_hint(all, places), "tuk: no data set in ./, ./data/, /srv/tuk, /usr/share/tuk" + how);
  EXPECT_EQ(data_missing_hint(all, {}), "tuk: no data set in ./, ./data/" + how);
  // With only some missing, they are listed in the order given.
  const Places some{"kelvra.mod", "dance.avi"};
  EXPECT_EQ(data_missing_hint(some, places),
            "tuk: data set incomplete, missing kelvra.mod, dance.avi in ./, ./data/, /srv/tuk, /usr/share/tuk" + how);
}

TEST(DataPlacesTest, MissingFilesAreLookedUpThroughTheSourcesPlaces) {
  const ScratchDirectory scratch("data_places");
  const std::filesystem::path& set = scratch.path();
  AssetSource source;
  // Files are written flat under their base names although DATA_FILES entries carry a directory,
  // so lookup in data_dirs goes by base name.
  source.data_dirs = {set.string()};
  for (const char* name : DATA_FILES) {
    if (std::string(name) != "data/dance.avi") {
      std::ofstream(set / std::filesystem::path(name).filename()) << "x";
    }
  }
  EXPECT_EQ(data_missing_files(source), Places{"dance.avi"});
  // Writing the last file empties the list.
  std::ofstream(set / "dance.avi") << "x";
  EXPECT_EQ(data_missing_files(source), Places{});
}

}  // namespace
