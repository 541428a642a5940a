/*
 * Loads named assets whole into std::malloc blocks, taken from loose files or from members of an
 * open zip archive depending on the source's mode. asset_load tries the paths from
 * asset_candidate_paths in order and reads the first regular file. If none is found, files-only
 * mode stops there, and other modes go on to the archive. Both readers measure the data, allocate
 * one block, read all of it and only then hand it to the blob, so a blob holds either every byte
 * or none. asset_read then serves that block through read_pos, and asset_release frees it.
 */
#include "assets/asset.h"

#include "platform/owned_file.h"

#include <unzip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

// Default-constructed: files-first mode with no archive open, so a name with no matching loose
// file gives an empty blob.
AssetSource asset_source;

namespace {

// Blob sizes are int32: anything of 2 GiB or more cannot be held.
constexpr int64_t ASSET_MAX_SIZE = std::numeric_limits<int32_t>::max();

// minizip's flag for comparing member names without regard to letter case.
constexpr int ZIP_NAMES_IGNORE_CASE = 2;

// Pairs with allocate_data's std::malloc, so an OwnedData that is never handed over is freed on
// every early return.
struct DataFree {
  void operator()(uint8_t* data) const { std::free(data); }
};
using OwnedData = std::unique_ptr<uint8_t[], DataFree>;

// Files-first and files-only both look at loose files; any other mode goes straight to the
// archive.
bool loose_files_consulted(const AssetSource& source) {
  return source.mode == ASSET_MODE_FILES_FIRST || source.mode == ASSET_MODE_FILES_ONLY;
}

// Directories and other special files count as absent, as they cannot be read whole.
OwnedFile open_regular_file(const std::string& path) {
  // The error_code overload does not throw; a missing path or denied access just makes
  // is_regular_file false.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    return nullptr;
  }
  // fopen can still fail after the check, which also gives a null OwnedFile.
  return OwnedFile(std::fopen(path.c_str(), "rb"));
}

// The size of an open file, or -1 when it cannot be measured or held in a blob.
int64_t open_file_size(std::FILE* file) {
  // Leaves the position at the end; read_loose_file rewinds before reading.
  if (std::fseek(file, 0, SEEK_END) != 0) {
    return -1;
  }
  const long end = std::ftell(file);
  // ftell gives -1 on failure, and a 3 GiB file exceeds the int32 limit, so both come back as -1.
  return end >= 0 && end <= ASSET_MAX_SIZE ? end : -1;
}

// The size of the archive's current member, or -1 as above.
int64_t current_member_size(unzFile archive) {
  unz_file_info64 info{};
  // Describes whichever member the archive was last positioned at, so that member must have been
  // located first.
  if (unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
    return -1;
  }
  return info.uncompressed_size <= static_cast<uint64_t>(ASSET_MAX_SIZE) ? static_cast<int64_t>(info.uncompressed_size)
                                                                         : -1;
}

// Sizes that cannot be held read as 0.
int32_t as_blob_size(int64_t size) { return static_cast<int32_t>(std::max<int64_t>(size, 0)); }

// One block of exactly `size` bytes; an empty file still gets a (zero-length)
// block so that it is told apart from a missing one.
OwnedData allocate_data(int64_t size) {
  // Example: size 0 allocates 1 byte, so data is non-null while blob.size stays 0.
  return OwnedData(static_cast<uint8_t*>(std::malloc(static_cast<std::size_t>(std::max<int64_t>(size, 1)))));
}

// In this file, the only place a blob receives data; from here the block belongs to the blob until
// asset_release.
void hand_over(AssetBlob& blob, OwnedData data, int64_t size) {
  blob.data = data.release();
  blob.size = static_cast<int32_t>(size);
}

void read_loose_file(std::FILE* file, AssetBlob& blob) {
  const int64_t size = open_file_size(file);
  if (size < 0) {
    return;
  }
  std::rewind(file);
  OwnedData data = allocate_data(size);
  // On a short read the block is freed and the blob stays empty, so partial files never reach
  // callers.
  if (!data || std::fread(data.get(), 1, static_cast<std::size_t>(size), file) != static_cast<std::size_t>(size)) {
    return;
  }
  hand_over(blob, std::move(data), size);
}

void read_current_member(unzFile archive, AssetBlob& blob) {
  const int64_t size = current_member_size(archive);
  if (size < 0) {
    return;
  }
  OwnedData data = allocate_data(size);
  // The member is opened only after allocation succeeds, so a failed malloc leaves no member open.
  if (!data || unzOpenCurrentFile(archive) != UNZ_OK) {
    return;
  }
  // size already fits int32, so the cast to unsigned is exact; a negative result is a read error.
  const int read = unzReadCurrentFile(archive, data.get(), static_cast<unsigned>(size));
  // Closing checks the member's CRC once all of it has been read.
  const int closed = unzCloseCurrentFile(archive);
  if (read != size || closed != UNZ_OK) {
    return;
  }
  hand_over(blob, std::move(data), size);
}

}  // namespace

AssetBlob asset_load(AssetSource& source, const char* name) {
  AssetBlob blob;
  // copy adds no terminator; the zero-initialized name keeps byte 31 at 0. A 40-character name
  // keeps its first 31.
  std::string_view(name).copy(blob.name, ASSET_NAME_SIZE - 1);

  if (loose_files_consulted(source)) {
    OwnedFile file;
    // Stops at the first regular file; later candidates are not tried even if reading that one
    // fails.
    for (const std::string& path : asset_candidate_paths(source, name)) {
      file = open_regular_file(path);
      if (file) {
        break;
      }
    }
    // Once a loose file is found, the archive is never consulted, even when the read fails.
    if (file) {
      read_loose_file(file.get(), blob);
      return blob;
    }
    if (source.mode == ASSET_MODE_FILES_ONLY) {
      return blob;
    }
  }
  if (source.archive_open == 0) {
    return blob;
  }
  // Positions the archive at the matching member, which read_current_member then reads.
  if (unzLocateFile(source.archive, name, ZIP_NAMES_IGNORE_CASE) != UNZ_OK) {
    std::printf("\nFile %s not found!\n", name);
    return blob;
  }
  read_current_member(source.archive, blob);
  return blob;
}

std::vector<std::string> asset_candidate_paths(const AssetSource& source, std::string_view name) {
  constexpr std::string_view DATA_PREFIX = "data/";
  // Example: "data/a.png" with data_dirs {"/opt/set"} gives "data/a.png", "data/data/a.png",
  // "/opt/set/a.png".
  std::vector<std::string> paths{std::string(name), std::string(DATA_PREFIX) + std::string(name)};
  std::string_view in_set = name;
  if (in_set.starts_with(DATA_PREFIX)) {
    in_set.remove_prefix(DATA_PREFIX.size());
  }
  for (const std::string& directory : source.data_dirs) {
    paths.push_back((std::filesystem::path(directory) / in_set).string());
  }
  return paths;
}

std::optional<std::string> asset_find(const AssetSource& source, std::string_view name) {
  // Non-const reference into the temporary vector lets the found path be moved out rather than
  // copied.
  for (std::string& path : asset_candidate_paths(source, name)) {
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) {
      return std::move(path);
    }
  }
  return std::nullopt;
}

int32_t asset_size(AssetSource& source, const char* name) {
  if (loose_files_consulted(source)) {
    // Only the bare name is tried here, not asset_load's candidate list; an unmeasurable file
    // gives 0.
    if (const OwnedFile file = open_regular_file(name)) {
      return as_blob_size(open_file_size(file.get()));
    }
    if (source.mode == ASSET_MODE_FILES_ONLY) {
      return 0;
    }
  }
  // Measures whatever member the archive is currently positioned at; name is not looked up.
  return source.archive_open != 0 ? as_blob_size(current_member_size(source.archive)) : 0;
}

int32_t asset_read(AssetBlob& blob, void* destination, int32_t count) {
  // Done in 64 bits. Example: size 10, read_pos 8, count 5 delivers 2 and leaves read_pos at 10.
  const int64_t remaining = int64_t{blob.size} - blob.read_pos;
  const int64_t delivered = std::min<int64_t>(count, remaining);
  // A zero or negative count, or a blob already at its end, copies nothing.
  if (delivered <= 0) {
    return 0;
  }
  std::memcpy(destination, blob.data + blob.read_pos, static_cast<std::size_t>(delivered));
  blob.read_pos += static_cast<int32_t>(delivered);
  return static_cast<int32_t>(delivered);
}

void asset_release(AssetBlob& blob) {
  // std::free on null does nothing, so releasing an empty or already released blob changes
  // nothing.
  std::free(blob.data);
  blob.data = nullptr;
  blob.size = 0;
  blob.read_pos = 0;
}

int asset_open_archive(AssetSource& source, const char* path) {
  // Closing first means reopening never loses the handle to an archive that is still open.
  asset_close_archive(source);
  unzFile archive = unzOpen64(path);
  if (archive == nullptr) {
    return 0;
  }
  source.archive = archive;
  source.archive_open = 1;
  return 1;
}

void asset_close_archive(AssetSource& source) {
  // The fields are reset either way, so the source afterwards reads as having no archive.
  if (source.archive_open != 0) {
    unzClose(source.archive);
  }
  source.archive = nullptr;
  source.archive_open = 0;
}
