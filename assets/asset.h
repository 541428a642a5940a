#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Whole asset files read into memory: loose files first under their own name,
// then under data/, then in the data directories the program was given,
// optionally members of a zip archive.

inline constexpr int32_t ASSET_NAME_SIZE = 32;

// Lookup modes; any other value means "archive only".
inline constexpr int32_t ASSET_MODE_FILES_FIRST = 0;
inline constexpr int32_t ASSET_MODE_FILES_ONLY = 2;

struct AssetSource {
  void* archive = nullptr;  // minizip unzFile, null when none
  int32_t mode = ASSET_MODE_FILES_FIRST;
  int32_t archive_open = 0;  // nonzero while `archive` holds an open archive
  // Directories holding the data set, searched in order after the working
  // directory and its data/.
  std::vector<std::string> data_dirs;
};

// The one loader of the program: files first, no archive.
extern AssetSource asset_source;

// One file in memory. Travels by value; each copy has its own read position.
// Whoever receives the record owns `data` (a std::malloc block) and frees it
// with asset_release.
struct AssetBlob {
  char name[ASSET_NAME_SIZE] = {};  // the requested name, cut to 31 characters
  uint8_t* data = nullptr;          // null when nothing was read
  int32_t size = 0;                 // 0 when the asset was not found or not read whole
  int32_t read_pos = 0;
};

// Reads the named asset whole. Anything that cannot be read completely (missing,
// a directory, 2 GiB or more, a short read, no memory) gives size 0 and no data;
// an empty file gives size 0 and a zero-length block. A missing archive member
// prints "\nFile <name> not found!\n" on standard output.
AssetBlob asset_load(AssetSource& source, const char* name);

// Where a loose file of that name is looked for, in order: the name itself,
// data/<name>, then each data directory with the name inside the data set
// (a leading "data/" dropped, as the set's files lie directly in it).
std::vector<std::string> asset_candidate_paths(const AssetSource& source, std::string_view name);

// The first candidate path that is a regular file, or nothing. Loose files only.
std::optional<std::string> asset_find(const AssetSource& source, std::string_view name);

// Size of the loose file under the bare name, else of the archive's current member.
int32_t asset_size(AssetSource& source, const char* name);

// Copies up to `count` bytes from the read position on, advances it and
// returns the number copied (0 at the end).
int32_t asset_read(AssetBlob& blob, void* destination, int32_t count);

// Frees the blob's data block and leaves the record with size 0 and no data.
void asset_release(AssetBlob& blob);

// Zip archives are kept, but the demo reads loose files only.
// Opens a zip archive for the source (closing any open one first); 1 on success.
int asset_open_archive(AssetSource& source, const char* path);
void asset_close_archive(AssetSource& source);
