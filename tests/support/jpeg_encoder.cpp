/*
 * Encodes a picture into an in-memory JPEG with libjpeg, one scanline at a time, asking the colour
 * callback for each pixel. The layout chooses grey or RGB input and the luma sampling factors.
 */
#include "tests/support/jpeg_encoder.h"

#include <cstdio>
#include <cstdlib>
// jpeglib.h uses FILE and size_t without declaring them.
#include <jpeglib.h>

std::vector<uint8_t> jpeg_encode(const JpegEncoding& e, const JpegColour& colour) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  // libjpeg's default error handling: a fatal error ends the process.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // libjpeg allocates the output buffer; it is copied and then freed below.
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(e.width);
  info.image_height = static_cast<JDIMENSION>(e.height);
  info.input_components = e.layout.components;
  info.in_color_space = e.layout.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, e.quality, TRUE);
  // Set after jpeg_set_defaults, which would otherwise overwrite them; chroma keeps its default 1
  // x 1.
  info.comp_info[0].h_samp_factor = e.layout.luma_h;
  info.comp_info[0].v_samp_factor = e.layout.luma_v;
  if (e.progressive) {
    jpeg_simple_progression(&info);
  }
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(static_cast<std::size_t>(e.width * e.layout.components));
  while (info.next_scanline < info.image_height) {
    const int y = static_cast<int>(info.next_scanline);
    for (int x = 0; x < e.width; ++x) {
      const uint32_t rgb = colour(x, y);
      if (e.layout.components == 1) {
        row[static_cast<std::size_t>(x)] = static_cast<uint8_t>(rgb);
      } else {
        for (int c = 0; c < 3; ++c) {
          // c = 0, 1 and 2 take bits 16, 8 and 0, that is red, green and blue.
          row[static_cast<std::size_t>(3 * x + c)] = static_cast<uint8_t>(rgb >> (16 - 8 * c));
        }
      }
    }
    JSAMPROW rows[1] = {row.data()};
    // Each row written advances next_scanline, which ends the loop.
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<uint8_t> jpeg(out, out + size);
  std::free(out);
  return jpeg;
}
