#pragma once

#include "assets/asset.h"
#include "canvas/canvas.h"

#include <cstddef>
#include <cstdint>

struct png_struct_def;  // libpng's read structure (png_structp)

// Largest picture the decoder accepts: a side of 16384 pixels and a pixel block
// of 256 MiB. Larger headers are refused as corrupt before anything is allocated.
inline constexpr uint32_t IMAGE_MAX_SIDE = 16384;
inline constexpr uint64_t IMAGE_MAX_PIXEL_BYTES = uint64_t{256} << 20;

// Decodes a PNG blob into 0xAARRGGBB pixels; has_alpha is 1 when the picture
// carries alpha (an alpha channel or a transparency chunk). Takes over the
// blob's data and releases it on every path. libpng's errors and warnings go
// to standard error as they happen, each as one line naming the picture
// ("tuk: intro.png: not a PNG file"). Any failure gives an empty canvas after
// printing the blob's name on a line of its own on standard output; when
// libpng cannot set up or the pixels cannot be allocated the
// "PNG:  Out of Memory" box is shown first.
// The caller owns the returned pixel block (canvas_release).
Canvas image_load_png(AssetBlob blob);

// libpng's read function: serves the AssetBlob behind the I/O pointer through
// asset_read, and raises libpng's error when the blob runs out.
void image_read_callback(png_struct_def* png, uint8_t* bytes, std::size_t count);
