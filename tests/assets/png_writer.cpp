/*
 * Builds PNG byte streams for the tests. png_write_picture packs a PngPicture's samples into rows
 * and has libpng encode them into a vector through a write callback. png_chunk, png_header_only
 * and png_find_chunk build or locate raw chunks so tests can splice in or damage parts of a file,
 * and blob_from_bytes wraps bytes as an AssetBlob for the loader. Any writer failure aborts the
 * process instead of returning, so no test runs on a half-written file.
 */
#include "tests/assets/png_writer.h"

#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void append_to_vector(png_structp png, png_bytep data, std::size_t length) {
  // The I/O pointer is the vector handed to png_set_write_fn, so each block libpng emits is
  // appended to it.
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Writing goes to memory, so there is nothing to flush.
void no_flush(png_structp) {}

// PNG rows: samples big-endian at 16 bits, packed most significant first below 8.
std::vector<uint8_t> pack_rows(const PngPicture& picture, std::size_t row_bytes) {
  // The buffer starts zeroed because samples below 8 bits are ORed into it.
  std::vector<uint8_t> rows(row_bytes * static_cast<std::size_t>(picture.height), 0);
  const auto per_row = static_cast<std::size_t>(picture.width * png_channel_count(picture.color_type));
  for (std::size_t y = 0; y < static_cast<std::size_t>(picture.height); ++y) {
    uint8_t* row = rows.data() + y * row_bytes;
    for (std::size_t i = 0; i < per_row; ++i) {
      // at() throws if the picture holds fewer samples than width times channels times height.
      const uint16_t sample = picture.samples.at(y * per_row + i);
      if (picture.bit_depth == 16) {
        row[2 * i] = static_cast<uint8_t>(sample >> 8);
        row[2 * i + 1] = static_cast<uint8_t>(sample);
      } else if (picture.bit_depth == 8) {
        row[i] = static_cast<uint8_t>(sample);
      } else {
        const std::size_t bit = i * static_cast<std::size_t>(picture.bit_depth);
        // Samples fill a byte from its top bit down; at depth 2, i = 1 gives bit 2 and shift 8 - 2
        // - 2 = 4.
        const int shift = 8 - picture.bit_depth - static_cast<int>(bit % 8);
        // Each sample is expected to fit in bit_depth bits, and the OR keeps the samples already
        // placed in that byte.
        row[bit / 8] = static_cast<uint8_t>(row[bit / 8] | (sample << shift));
      }
    }
  }
  return rows;
}

// libpng's errors longjmp here: nothing in this frame needs destruction.
bool write_png(png_structp png, png_infop info, const PngPicture* picture, png_bytepp rows) {
  // setjmp returns nonzero when libpng longjmps back here after an error.
  if (setjmp(png_jmpbuf(png)) != 0) {
    return false;
  }
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture->width), static_cast<png_uint_32>(picture->height),
               picture->bit_depth, picture->color_type, picture->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!picture->palette.empty()) {
    png_set_PLTE(png, info, picture->palette.data(), static_cast<int>(picture->palette.size()));
  }
  if (!picture->palette_alpha.empty()) {
    // Palette alphas go in tRNS with no colour key; the branch below sets a colour key with no
    // alpha list.
    png_set_tRNS(png, info, picture->palette_alpha.data(), static_cast<int>(picture->palette_alpha.size()), nullptr);
  }
  if (picture->transparent) {
    png_set_tRNS(png, info, nullptr, 0, &*picture->transparent);
  }
  // Header and info chunks, then the rows, then the end chunk, as libpng requires.
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  return true;
}

}  // namespace

int png_channel_count(int color_type) {
  switch (color_type) {
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB:
      return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return 4;
    default:
      // Grey and palette pictures carry one sample per pixel, grey or index.
      return 1;
  }
}

std::vector<uint8_t> png_write_picture(const PngPicture& picture) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  // The info struct is made only when the write struct exists, so a failure of either reaches the
  // abort.
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    std::fputs("png_write_picture: libpng could not start\n", stderr);
    std::abort();
  }
  std::vector<uint8_t> file;
  // libpng keeps the address of file until the struct is destroyed, so file must outlive the
  // write.
  png_set_write_fn(png, &file, append_to_vector, no_flush);

  const std::size_t row_bytes =
      (static_cast<std::size_t>(picture.width) * png_channel_count(picture.color_type) * picture.bit_depth + 7) / 8;
  std::vector<uint8_t> rows = pack_rows(picture, row_bytes);
  std::vector<png_bytep> row_pointers(static_cast<std::size_t>(picture.height));
  for (std::size_t y = 0; y < row_pointers.size(); ++y) {
    row_pointers[y] = rows.data() + y * row_bytes;
  }
  const bool written = write_png(png, info, &picture, row_pointers.data());
  // The structs are destroyed before the result is checked, so they are released on both paths.
  png_destroy_write_struct(&png, &info);
  if (!written) {
    std::fputs("png_write_picture: libpng refused the picture\n", stderr);
    std::abort();
  }
  return file;
}

// Lays out the 4-byte length, the type, the data and the CRC, so an empty IEND is 12 bytes.
std::vector<uint8_t> png_chunk(std::string_view type, std::span<const uint8_t> data) {
  std::vector<uint8_t> chunk;
  const auto put_u32 = [&chunk](uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      chunk.push_back(static_cast<uint8_t>(value >> shift));
    }
  };
  put_u32(static_cast<uint32_t>(data.size()));
  chunk.insert(chunk.end(), type.begin(), type.end());
  chunk.insert(chunk.end(), data.begin(), data.end());
  // The CRC skips the length field and covers the type and data, starting from zlib's initial
  // value 0.
  const uLong crc = crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
  put_u32(static_cast<uint32_t>(crc));
  return chunk;
}

std::vector<uint8_t> png_header_only(uint32_t width, uint32_t height, uint8_t bit_depth, uint8_t color_type) {
  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Width and height go in big-endian, and compression, filter and interlace are 0; nothing is
  // checked, so out-of-range sizes reach the loader.
  const uint8_t header[13] = {static_cast<uint8_t>(width >> 24),
                              static_cast<uint8_t>(width >> 16),
                              static_cast<uint8_t>(width >> 8),
                              static_cast<uint8_t>(width),
                              static_cast<uint8_t>(height >> 24),
                              static_cast<uint8_t>(height >> 16),
                              static_cast<uint8_t>(height >> 8),
                              static_cast<uint8_t>(height),
                              bit_depth,
                              color_type,
                              0,
                              0,
                              0};
  const std::vector<uint8_t> ihdr = png_chunk("IHDR", header);
  // The IDAT is empty, so only the loader's header checks can be reached before the pixel data
  // fails.
  const std::vector<uint8_t> idat = png_chunk("IDAT", {});
  const std::vector<uint8_t> iend = png_chunk("IEND", {});
  file.insert(file.end(), ihdr.begin(), ihdr.end());
  file.insert(file.end(), idat.begin(), idat.end());
  file.insert(file.end(), iend.begin(), iend.end());
  return file;
}

// Walks the chunks after the 8-byte signature and returns the offset of the first chunk of that
// type's length field, or -1 if none is found; in a written file IHDR is at 8 and the next chunk
// at 8 + 12 + 13 = 33.
int64_t png_find_chunk(std::span<const uint8_t> file, std::string_view type) {
  std::size_t at = 8;
  // The walk stops once fewer than 8 bytes remain for a length and type, including after a
  // declared length that runs past the end.
  while (at + 8 <= file.size()) {
    const uint32_t length = (uint32_t{file[at]} << 24) | (uint32_t{file[at + 1]} << 16) |
                            (uint32_t{file[at + 2]} << 8) | uint32_t{file[at + 3]};
    if (std::equal(type.begin(), type.end(), file.begin() + static_cast<std::ptrdiff_t>(at + 4))) {
      return static_cast<int64_t>(at);
    }
    at += 12 + length;
  }
  return -1;
}

AssetBlob blob_from_bytes(const char* name, std::span<const uint8_t> bytes) {
  AssetBlob blob;
  // The name is cut to ASSET_NAME_SIZE - 1 characters, and copy writes no terminator.
  std::string_view(name).copy(blob.name, ASSET_NAME_SIZE - 1);
  // Empty bytes leave data and size as AssetBlob starts them, which the "nothing read" failure
  // case relies on.
  if (!bytes.empty()) {
    blob.data = static_cast<uint8_t*>(std::malloc(bytes.size()));
    std::memcpy(blob.data, bytes.data(), bytes.size());
    blob.size = static_cast<int32_t>(bytes.size());
  }
  return blob;
}
