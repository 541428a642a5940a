#include "assets/image.h"

#include "platform/message_box.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

// Rows are decoded as the bytes B, G, R, A, which are the 0xAARRGGBB words of a
// canvas only in little-endian memory.
static_assert(std::endian::native == std::endian::little, "the decoder writes BGRA bytes as canvas pixels");

namespace {

// What libpng says about one picture goes to standard error as one line that
// names it: "tuk: intro.png: not a PNG file". A warning is held back: libpng
// warns of the cause of some failures just before failing with a general
// message, and then both go on the failure's line.
struct PngMessages {
  const char* name;
  std::array<char, 160> warning{};  // the first one, or empty
};

// libpng's messages start with a capital ("Not a PNG file"); chunk names and
// other abbreviations ("IHDR: CRC error") keep theirs.
void copy_message(const char* message, std::span<char> out) {
  const std::size_t length = std::min(std::strlen(message), out.size() - 1);
  std::memcpy(out.data(), message, length);
  out[length] = '\0';
  if (length >= 2 && std::isupper(static_cast<unsigned char>(out[0])) != 0 &&
      std::islower(static_cast<unsigned char>(out[1])) != 0) {
    out[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[0])));
  }
}

// Reached from png_error: this frame holds only trivially destructible objects.
[[noreturn]] void on_png_error(png_structp png, png_const_charp message) {
  const auto* messages = static_cast<const PngMessages*>(png_get_error_ptr(png));
  std::array<char, 160> reason;
  copy_message(message, reason);
  if (messages->warning[0] != '\0') {
    std::fprintf(stderr, "tuk: %s: %s (%s)\n", messages->name, reason.data(), messages->warning.data());
  } else {
    std::fprintf(stderr, "tuk: %s: %s\n", messages->name, reason.data());
  }
  png_longjmp(png, 1);
}

void on_png_warning(png_structp png, png_const_charp message) {
  auto* messages = static_cast<PngMessages*>(png_get_error_ptr(png));
  if (messages->warning[0] == '\0') {
    copy_message(message, messages->warning);
  }
}

// After a decode that succeeded.
void report_warning(const PngMessages& messages) {
  if (messages.warning[0] != '\0') {
    std::fprintf(stderr, "tuk: %s: warning: %s\n", messages.name, messages.warning.data());
  }
}

// Owns libpng's read structure and the info structures for the header and the end.
class PngReadStructs {
 public:
  // libpng reports into `messages`, which must outlive the structures.
  explicit PngReadStructs(PngMessages& messages) {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, &messages, on_png_error, on_png_warning);
    if (png_ != nullptr) {
      info_ = png_create_info_struct(png_);
      end_info_ = png_create_info_struct(png_);
    }
  }
  PngReadStructs(const PngReadStructs&) = delete;
  PngReadStructs& operator=(const PngReadStructs&) = delete;
  ~PngReadStructs() { png_destroy_read_struct(&png_, &info_, &end_info_); }

  bool complete() const { return png_ != nullptr && info_ != nullptr && end_info_ != nullptr; }
  png_structp png() const { return png_; }
  png_infop info() const { return info_; }
  png_infop end_info() const { return end_info_; }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  png_infop end_info_ = nullptr;
};

// Frees the blob's data when the decoder is done with it, whichever way it leaves.
class BlobDataRelease {
 public:
  explicit BlobDataRelease(AssetBlob& blob) : blob_(blob) {}
  BlobDataRelease(const BlobDataRelease&) = delete;
  BlobDataRelease& operator=(const BlobDataRelease&) = delete;
  ~BlobDataRelease() { asset_release(blob_); }

 private:
  AssetBlob& blob_;
};

struct PngHeader {
  png_uint_32 width;
  png_uint_32 height;
  int32_t has_alpha;
};

// libpng reports errors by longjmp to the setjmp below, so this frame and every
// frame between it and libpng hold only trivially destructible objects.
bool read_header(png_structp png, png_infop info, AssetBlob* blob, PngHeader* header) {
  if (setjmp(png_jmpbuf(png)) != 0) {
    return false;
  }
  png_set_read_fn(png, blob, image_read_callback);
  png_set_user_limits(png, IMAGE_MAX_SIDE, IMAGE_MAX_SIDE);
  // Ancillary chunks (text, profiles, gamma and the like) change nothing in the
  // pixels made here. Skipping them unread also keeps libpng from allocating and
  // clearing whatever length such a chunk declares: its size check is only a
  // warning, so a 200-byte file could otherwise cost gigabytes.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_read_info(png, info);

  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (uint64_t{width} * height * sizeof(uint32_t) > IMAGE_MAX_PIXEL_BYTES) {
    png_error(png, "the picture exceeds the pixel block limit");
  }

  // Every colour type and depth comes out as 8-bit B, G, R, A: palettes, low
  // grey depths and transparency chunks expanded, 16-bit samples cut to their
  // high byte, grey widened to RGB, opaque alpha added where there is none.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);

  // The rows are decoded straight into the canvas: they must be exactly its rows.
  if (png_get_rowbytes(png, info) != png_size_t{width} * sizeof(uint32_t)) {
    png_error(png, "unexpected decoded row layout");
  }
  header->width = width;
  header->height = height;
  header->has_alpha = (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) != 0 ? 1 : 0;
  return true;
}

// Same rule as read_header: nothing here needs destruction.
bool read_rows(png_structp png, png_infop end_info, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png)) != 0) {
    return false;
  }
  png_read_image(png, rows);
  png_read_end(png, end_info);
  return true;
}

// A line of its own, so that a terminal shows it at once.
Canvas decode_failed(const AssetBlob& blob) {
  std::printf("%s\n", blob.name);
  return Canvas{};
}

void show_out_of_memory() { platform_message_box(" ", "PNG:  Out of Memory"); }

}  // namespace

void image_read_callback(png_struct_def* png, uint8_t* bytes, std::size_t count) {
  auto* blob = static_cast<AssetBlob*>(png_get_io_ptr(png));
  // A short delivery would leave libpng decoding stale buffer bytes.
  if (count > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()) ||
      asset_read(*blob, bytes, static_cast<int32_t>(count)) != static_cast<int32_t>(count)) {
    png_error(png, "unexpected end of file");
  }
}

Canvas image_load_png(AssetBlob blob) {
  const BlobDataRelease release_data(blob);
  if (blob.data == nullptr) {
    // libpng would call it "unexpected end of file", which sends a user looking inside a file that is not there.
    std::fprintf(stderr, "tuk: %s: not found or unreadable\n", blob.name);
    return decode_failed(blob);
  }

  PngMessages messages{blob.name};
  const PngReadStructs structs(messages);
  if (!structs.complete()) {
    show_out_of_memory();
    return Canvas{};
  }

  PngHeader header{};
  if (!read_header(structs.png(), structs.info(), &blob, &header)) {
    return decode_failed(blob);
  }

  OwnedCanvas canvas(canvas_create(static_cast<int32_t>(header.width), static_cast<int32_t>(header.height)));
  if (canvas->pixels == nullptr) {
    show_out_of_memory();
    return decode_failed(blob);
  }
  std::vector<png_bytep> rows(header.height);
  for (png_uint_32 y = 0; y < header.height; ++y) {
    rows[y] = reinterpret_cast<png_bytep>(canvas->pixels + std::size_t{y} * header.width);
  }
  if (!read_rows(structs.png(), structs.end_info(), rows.data())) {
    return decode_failed(blob);
  }
  report_warning(messages);
  canvas->has_alpha = header.has_alpha;
  return canvas.release();
}
