#pragma once

#include <cstdint>
#include <span>

// Pictures of 0xXXRRGGBB pixels turned into the planes of 4:2:0 YUV (I420)
// for the video encoders, by the BT.709 matrix, which the encoders declare
// in the stream so that every player turns them back the same way.
//
// Rounding is to the nearest level, and greys have no colour at all: a
// grey's two chroma samples are exactly the middle (128), whatever its level.

// The levels of the luma and chroma samples: studio range (luma 16 to 235,
// chroma 16 to 240, what players assume when a stream says nothing), or the
// full 0 to 255.
enum class YuvRange { limited, full };

// One plane: rows `stride` bytes apart.
struct YuvPlane {
  uint8_t* samples = nullptr;
  int stride = 0;
};

// Luma for every pixel; each chroma sample the colour of the 2 x 2 block of
// pixels it sits in the middle of (at a right or bottom edge of odd size,
// the last column or row counts twice). `pixels` holds width x height pixels,
// rows width apart; the planes have room for width x height luma samples
// and (width + 1) / 2 x (height + 1) / 2 samples of each chroma.
void yuv_from_rgb(std::span<const uint32_t> pixels, int width, int height, YuvRange range, YuvPlane luma,
                  YuvPlane blue_difference, YuvPlane red_difference);
