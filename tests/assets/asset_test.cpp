/*
 * Checks the asset loader. It covers where a name is looked for (the working directory, data/,
 * then extra data directories in order) and how loose files and zip members become blobs. It also
 * covers size queries and the files-first, files-only and archive-only modes. AssetTest gives each
 * test a new temporary directory as its working directory, and load() captures stdout so that
 * reports of missing files can be checked. ArchiveTest adds a zip built with minizip, holding
 * deflated, empty and deliberately unreadable stored members.
 */
#include "assets/asset.h"

#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Creates missing parent folders and writes in binary mode, so the content lands byte for byte.
void write_file(const fs::path& path, const std::string& content) {
  if (path.has_parent_path()) {
    fs::create_directories(path.parent_path());
  }
  std::ofstream(path, std::ios::binary) << content;
}

std::string blob_text(const AssetBlob& blob) {
  // A null data pointer becomes an empty string, because a std::string cannot be built from a null
  // pointer.
  return blob.data == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(blob.data), blob.size);
}

// Every test runs in a fresh directory of its own, so that data/ is under control.
class AssetTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the XXXXXX in place, so after the call pattern names the directory it
    // created.
    std::string pattern = (fs::temp_directory_path() / "tuk-assets-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    previous_ = fs::current_path();
    fs::current_path(directory_);
  }
  void TearDown() override {
    // Closes the archive before the directory holding it is left and deleted.
    asset_close_archive(source_);
    fs::current_path(previous_);
    fs::remove_all(directory_);
  }

  AssetBlob load(const char* name) {
    // Capture is wrapped around each load, so printed_ holds only that load's output.
    testing::internal::CaptureStdout();
    AssetBlob blob = asset_load(source_, name);
    printed_ = testing::internal::GetCapturedStdout();
    return blob;
  }

  AssetSource source_;
  std::string printed_;

 private:
  fs::path directory_;
  fs::path previous_;
};

TEST(AssetSourceTest, TheGlobalLoaderStartsWithFilesFirstAndNoArchive) {
  EXPECT_EQ(asset_source.mode, ASSET_MODE_FILES_FIRST);
  EXPECT_EQ(asset_source.archive, nullptr);
  EXPECT_EQ(asset_source.archive_open, 0);
}

struct LookupCase {
  const char* label;
  std::vector<std::pair<std::string, std::string>> files;  // path, content
  std::vector<std::string> directories;
  const char* name;
  std::optional<std::string> content;  // none: not found
};

class LookupTest : public AssetTest, public testing::WithParamInterface<LookupCase> {};

TEST_P(LookupTest, FindsTheRightFile) {
  const LookupCase& c = GetParam();
  for (const auto& [path, content] : c.files) {
    write_file(path, content);
  }
  for (const std::string& directory : c.directories) {
    fs::create_directories(directory);
  }
  // Whatever the outcome, the blob keeps the requested name and starts at read position 0. With no
  // archive open, nothing is printed.
  AssetBlob blob = load(c.name);
  EXPECT_STREQ(blob.name, c.name);
  EXPECT_EQ(blob.read_pos, 0);
  EXPECT_EQ(printed_, "");
  if (c.content) {
    EXPECT_EQ(blob.size, static_cast<int32_t>(c.content->size()));
    EXPECT_EQ(blob_text(blob), *c.content);
  } else {
    EXPECT_EQ(blob.size, 0);
    EXPECT_EQ(blob.data, nullptr);
  }
  asset_release(blob);
}

INSTANTIATE_TEST_SUITE_P(
    Files, LookupTest,
    testing::Values(
        LookupCase{
            "bare name before data", {{"snow.png", "bare"}, {"data/snow.png", "under data"}}, {}, "snow.png", "bare"},
        LookupCase{"data as fallback", {{"data/snow.png", "under data"}}, {}, "snow.png", "under data"},
        LookupCase{"data name tried unchanged first",
                   {{"data/kelvra.mod", "once"}, {"data/data/kelvra.mod", "twice"}},
                   {},
                   "data/kelvra.mod",
                   "once"},
        LookupCase{"data name then doubled", {{"data/data/kelvra.mod", "twice"}}, {}, "data/kelvra.mod", "twice"},
        LookupCase{
            "directory is passed over", {{"data/snow.png", "under data"}}, {"snow.png"}, "snow.png", "under data"},
        LookupCase{"directory alone is not found", {}, {"snow.png", "data/snow.png"}, "snow.png", std::nullopt},
        LookupCase{"missing", {{"other.png", "x"}}, {}, "snow.png", std::nullopt}),
    [](const auto& param_info) {
      // Test names cannot contain spaces, so the label's spaces become underscores.
      std::string name = param_info.param.label;
      for (char& ch : name) {
        ch = ch == ' ' ? '_' : ch;
      }
      return name;
    });

TEST(AssetPathsTest, DataDirectoriesComeAfterTheWorkingDirectoryWithTheNameInsideTheSet) {
  AssetSource source;
  // The bare name comes first, then the name under data/, then each extra directory with the name
  // appended. A trailing slash on a directory does not double up.
  EXPECT_EQ(asset_candidate_paths(source, "snow.png"), (std::vector<std::string>{"snow.png", "data/snow.png"}));
  source.data_dirs = {"/opt/tuk", "rel/dir/"};
  EXPECT_EQ(asset_candidate_paths(source, "snow.png"),
            (std::vector<std::string>{"snow.png", "data/snow.png", "/opt/tuk/snow.png", "rel/dir/snow.png"}));
  // Only a leading data/ is the set's own folder; other folders stay in the name.
  EXPECT_EQ(asset_candidate_paths(source, "data/kelvra.mod"),
            (std::vector<std::string>{"data/kelvra.mod", "data/data/kelvra.mod", "/opt/tuk/kelvra.mod",
                                      "rel/dir/kelvra.mod"}));
  // Only a leading data/ is removed, so a data folder deeper in the name stays where it is.
  EXPECT_EQ(asset_candidate_paths(source, "sub/data/x.png").back(), "rel/dir/sub/data/x.png");
}

TEST_F(AssetTest, DataDirectoriesAreSearchedInOrderAfterTheWorkingDirectory) {
  write_file("first/kelvra.mod", "first");
  write_file("second/kelvra.mod", "second");
  write_file("second/dance.avi", "film");
  write_file("second/snow.png", "second");
  write_file("data/snow.png", "working directory");
  source_.data_dirs = {"missing", "first", "second"};

  // Candidates run data/kelvra.mod, data/data/kelvra.mod, missing/kelvra.mod, first/kelvra.mod.
  // The first one that exists, under first, wins over second.
  AssetBlob blob = load("data/kelvra.mod");
  EXPECT_EQ(blob_text(blob), "first");
  asset_release(blob);
  blob = load("snow.png");
  // data/snow.png in the working directory comes before any extra directory, so second/snow.png is
  // never reached.
  EXPECT_EQ(blob_text(blob), "working directory");
  asset_release(blob);
  EXPECT_EQ(asset_find(source_, "data/dance.avi"), std::optional<std::string>("second/dance.avi"));
  EXPECT_EQ(asset_find(source_, "snow.png"), std::optional<std::string>("data/snow.png"));
  EXPECT_EQ(asset_find(source_, "data/missing.avi"), std::nullopt);
  // A directory named intro.png under first does not count as a hit, so the search goes on to
  // second.
  fs::create_directories("first/intro.png");  // a directory is passed over here too
  write_file("second/intro.png", "picture");
  EXPECT_EQ(asset_find(source_, "intro.png"), std::optional<std::string>("second/intro.png"));
}

TEST_F(AssetTest, EmptyFileGivesSizeZeroAndAZeroLengthBlock) {
  write_file("empty.png", "");
  AssetBlob blob = load("empty.png");
  EXPECT_EQ(blob.size, 0);
  // An empty file still gives a non-null block, which tells it apart from a missing file;
  // releasing the blob nulls the pointer.
  EXPECT_NE(blob.data, nullptr);
  asset_release(blob);
  EXPECT_EQ(blob.data, nullptr);
}

TEST_F(AssetTest, LongNameIsCutInTheRecordButLookedUpWhole) {
  const std::string name(40, 'n');
  write_file(name, "long");
  AssetBlob blob = load(name.c_str());
  // The record keeps only the first 31 characters, but the file is looked up by its full
  // 40-character name.
  EXPECT_EQ(std::string(blob.name), name.substr(0, 31));
  EXPECT_EQ(blob_text(blob), "long");
  asset_release(blob);
}

TEST_F(AssetTest, FileOfTwoGibibytesIsNotRead) {
  write_file("huge.mod", "");
  // 2^31 bytes is one more than the largest int32_t, the type of the size field, so neither load
  // nor asset_size reports the file.
  fs::resize_file("huge.mod", uintmax_t{1} << 31);  // sparse: takes no disk space
  AssetBlob blob = load("huge.mod");
  EXPECT_EQ(blob.size, 0);
  EXPECT_EQ(blob.data, nullptr);
  EXPECT_EQ(asset_size(source_, "huge.mod"), 0);
}

TEST(AssetReadTest, DeliversWhatRemainsThenNothing) {
  uint8_t bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  AssetBlob blob;
  blob.data = bytes;
  blob.size = 10;
  uint8_t out[4] = {};
  // Ten bytes read four at a time: 4, 4, then the 2 that remain, then 0. out[0] is therefore 0, 4,
  // 8 across the reads that return bytes.
  const int32_t expected[] = {4, 4, 2, 0};
  for (int i = 0; i < 4; ++i) {
    // The sentinel shows that a read returning 0 writes nothing.
    out[0] = 0xEE;
    EXPECT_EQ(asset_read(blob, out, 4), expected[i]);
    if (expected[i] > 0) {
      EXPECT_EQ(out[0], 4 * i);
    } else {
      EXPECT_EQ(out[0], 0xEE);
    }
  }
  EXPECT_EQ(blob.read_pos, 10);
  // The short read wrote only bytes 8 and 9, so out[1] holds 9.
  EXPECT_EQ(out[1], 9);
}

TEST(AssetReadTest, EachCopyOfABlobReadsOnItsOwn) {
  uint8_t bytes[6] = {10, 11, 12, 13, 14, 15};
  AssetBlob first;
  first.data = bytes;
  first.size = 6;
  uint8_t out[3] = {};
  asset_read(first, out, 3);
  // The copy shares the bytes but keeps its own read position. It reads on from 3, getting 13 and
  // 14, while the first copy stays at 3.
  AssetBlob second = first;
  asset_read(second, out, 2);
  EXPECT_EQ(out[0], 13);
  EXPECT_EQ(first.read_pos, 3);
  EXPECT_EQ(second.read_pos, 5);
}

TEST_F(AssetTest, SizeOfALooseFileIsItsLength) {
  write_file("card.png", "12345");
  write_file("data/intro.png", "123");
  EXPECT_EQ(asset_size(source_, "card.png"), 5);
  source_.mode = ASSET_MODE_FILES_ONLY;
  EXPECT_EQ(asset_size(source_, "card.png"), 5);
  // Sizes measure only the bare name, so intro.png, which exists only under data/, measures 0.
  EXPECT_EQ(asset_size(source_, "intro.png"), 0);  // only the bare name is measured
}

// A zip archive written with minizip. `stored` members are written raw with the
// given declared size and CRC, to make members that cannot be read whole.
struct Member {
  std::string name;
  std::string content;
  std::optional<std::pair<uLong, uLong>> stored;  // declared size, CRC
};

void write_archive(const char* path, const std::vector<Member>& members) {
  zipFile zip = zipOpen(path, APPEND_STATUS_CREATE);
  ASSERT_NE(zip, nullptr);
  for (const Member& member : members) {
    const zip_fileinfo info{};
    if (member.stored) {
      // Method 0 with raw set to 1 writes the bytes uncompressed. zipCloseFileInZipRaw then
      // records the declared size and CRC, whatever the content actually is.
      ASSERT_EQ(zipOpenNewFileInZip2(zip, member.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 1),
                ZIP_OK);
    } else {
      ASSERT_EQ(zipOpenNewFileInZip(zip, member.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                    Z_DEFAULT_COMPRESSION),
                ZIP_OK);
    }
    ASSERT_EQ(zipWriteInFileInZip(zip, member.content.data(), static_cast<unsigned>(member.content.size())), ZIP_OK);
    if (member.stored) {
      ASSERT_EQ(zipCloseFileInZipRaw(zip, member.stored->first, member.stored->second), ZIP_OK);
    } else {
      ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
  }
  ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

uLong crc_of(const std::string& text) {
  return crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
}

class ArchiveTest : public AssetTest {
 protected:
  void SetUp() override {
    AssetTest::SetUp();
    // short.bin declares 100 bytes but holds 10, and badcrc.bin declares a CRC with its lowest bit
    // flipped, so neither can be read whole.
    write_archive("pack.zip", {{"snow.png", "member snow", {}},
                               {"Music/Kelvra.MOD", "member module", {}},
                               {"empty.bin", "", {}},
                               {"short.bin", "0123456789", std::pair{uLong{100}, crc_of("0123456789")}},
                               {"badcrc.bin", "0123456789", std::pair{uLong{10}, crc_of("0123456789") ^ 1}}});
    // Returns 1 when the archive opens.
    ASSERT_EQ(asset_open_archive(source_, "pack.zip"), 1);
  }
};

TEST_F(ArchiveTest, MemberIsFoundWhateverTheCase) {
  // The lower-case request finds Music/Kelvra.MOD, but the blob keeps the requested spelling. Its
  // size is 13, the length of "member module".
  AssetBlob blob = load("music/kelvra.mod");
  EXPECT_EQ(blob_text(blob), "member module");
  EXPECT_EQ(blob.size, 13);
  EXPECT_STREQ(blob.name, "music/kelvra.mod");
  EXPECT_EQ(printed_, "");
  asset_release(blob);
}

TEST_F(ArchiveTest, LooseFilesWinOverMembers) {
  // A loose file wins in either place, the bare name or under data/. Each is removed before the
  // next is tried.
  for (const char* path : {"snow.png", "data/snow.png"}) {
    write_file(path, "loose snow");
    AssetBlob blob = load("snow.png");
    EXPECT_EQ(blob_text(blob), "loose snow") << path;
    asset_release(blob);
    fs::remove(path);
  }
}

TEST_F(ArchiveTest, MissingMemberIsReported) {
  AssetBlob blob = load("greets.png");
  // With an archive open, a name found neither loose nor in the archive is reported on stdout.
  EXPECT_EQ(printed_, "\nFile greets.png not found!\n");
  EXPECT_EQ(blob.size, 0);
  EXPECT_EQ(blob.data, nullptr);
}

TEST_F(ArchiveTest, FilesOnlyModeNeverConsultsTheArchive) {
  source_.mode = ASSET_MODE_FILES_ONLY;
  for (const char* name : {"snow.png", "greets.png"}) {
    AssetBlob blob = load(name);
    EXPECT_EQ(blob.size, 0) << name;
    EXPECT_EQ(blob.data, nullptr) << name;
    EXPECT_EQ(printed_, "") << name;
  }
}

TEST_F(ArchiveTest, ArchiveOnlyModePassesLooseFilesOver) {
  // In mode 1 the loose snow.png is ignored, and both load and size use the member's 11 bytes.
  source_.mode = 1;
  write_file("snow.png", "loose snow");
  AssetBlob blob = load("snow.png");
  EXPECT_EQ(blob_text(blob), "member snow");
  EXPECT_EQ(asset_size(source_, "snow.png"), 11);  // the current member
  asset_release(blob);
}

TEST_F(ArchiveTest, EmptyMemberGivesAZeroLengthBlock) {
  AssetBlob blob = load("empty.bin");
  EXPECT_EQ(blob.size, 0);
  // An empty member, like an empty file, gives a non-null block of size 0.
  EXPECT_NE(blob.data, nullptr);
  asset_release(blob);
}

TEST_F(ArchiveTest, MemberThatCannotBeReadWholeGivesNothing) {
  // Neither member yields a block, and unlike a missing member neither prints a report.
  for (const char* name : {"short.bin", "badcrc.bin"}) {
    AssetBlob blob = load(name);
    EXPECT_EQ(blob.size, 0) << name;
    EXPECT_EQ(blob.data, nullptr) << name;
    EXPECT_EQ(printed_, "") << name;
  }
}

TEST_F(AssetTest, OpeningAMissingArchiveLeavesNoneOpen) {
  // A failed open returns 0 and leaves no archive, so the missing file below is simply not found,
  // with no report.
  EXPECT_EQ(asset_open_archive(source_, "missing.zip"), 0);
  EXPECT_EQ(source_.archive_open, 0);
  EXPECT_EQ(source_.archive, nullptr);
  AssetBlob blob = load("snow.png");
  EXPECT_EQ(printed_, "");  // no archive: a missing file is not reported
  EXPECT_EQ(blob.size, 0);
}

}  // namespace
