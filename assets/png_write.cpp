/*
 * Encodes a canvas as an in-memory PNG with libpng, writing through a callback that appends to a
 * byte vector. The 0xAARRGGBB pixels are first unpacked into packed R, G, B and optional A rows,
 * and row pointers are built over that buffer. Only then is libpng's setjmp armed, so the jump
 * target covers just the libpng calls.
 */
#include "assets/png_write.h"

#include <png.h>

#include <stdexcept>

namespace {

// libpng calls this for each piece of output; the I/O pointer is the vector given to
// png_set_write_fn.
void append_bytes(png_structp png, png_bytep bytes, png_size_t count) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), bytes, bytes + count);
}

// Output goes to memory, so there is nothing to flush.
void no_flush(png_structp) {}

}  // namespace

std::vector<uint8_t> image_encode_png(const Canvas& canvas) {
  if (canvas.width <= 0 || canvas.height <= 0 || canvas.pixels == nullptr) {
    throw std::invalid_argument("png: empty canvas");
  }
  const bool alpha = canvas.has_alpha != 0;
  const int channels = alpha ? 4 : 3;
  std::vector<uint8_t> rows(static_cast<std::size_t>(canvas.width) * canvas.height * channels);
  std::size_t at = 0;
  // Example: pixel 0x80FF2010 becomes bytes FF 20 10, followed by 80 when the canvas has alpha.
  for (int i = 0; i < canvas.width * canvas.height; ++i) {
    const uint32_t p = canvas.pixels[i];
    rows[at++] = static_cast<uint8_t>(p >> 16);
    rows[at++] = static_cast<uint8_t>(p >> 8);
    rows[at++] = static_cast<uint8_t>(p);
    if (alpha) {
      rows[at++] = static_cast<uint8_t>(p >> 24);
    }
  }

  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // A null png leaves info null too, so this one check covers both allocations failing.
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    throw std::runtime_error("png: out of memory");
  }
  std::vector<png_bytep> row_pointers(static_cast<std::size_t>(canvas.height));
  for (int y = 0; y < canvas.height; ++y) {
    row_pointers[static_cast<std::size_t>(y)] = rows.data() + static_cast<std::size_t>(y) * canvas.width * channels;
  }
  // libpng's default error handler longjmps here; the structs are destroyed before throwing so
  // nothing of libpng's remains.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("png: encoding failed");
  }
  png_set_write_fn(png, &out, append_bytes, no_flush);
  // Level 9 asks zlib for its smallest output at the cost of encoding time.
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, static_cast<png_uint_32>(canvas.width), static_cast<png_uint_32>(canvas.height), 8,
               alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, row_pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}
