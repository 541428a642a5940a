#pragma once

#include "platform/film_picture.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// JPEG pictures decoded by libjpeg-turbo to their Y, Cb and Cr planes, as
// GStreamer's jpegdec decodes them: the fast integer inverse DCT, no block
// smoothing, the chroma left at its own resolution. The same library thus
// gives the same planes through either road.

// The largest picture decoded, each way: larger ones are refused rather than
// given memory a film never needs.
inline constexpr int JPEG_MAX_SIDE = 8192;

// A decoded picture's planes, kept between pictures so that their memory is
// reused.
struct JpegPicture {
  std::vector<uint8_t> samples[3];  // Y, Cb, Cr (one plane when grey), padded to whole blocks
  int width[3] = {};                // each plane's meaningful samples
  int height[3] = {};
  int stride[3] = {};
  int planes = 0;
  int chroma_shift_x = 0;
  int chroma_shift_y = 0;
};

// Decodes one JPEG picture (baseline or progressive; grey, or YCbCr whose
// chroma is full or half size each way). False, with the reason in `error`
// when given, when the data is not such a picture; a picture whose data ends
// early or holds damaged stretches decodes as far as it can, as jpegdec's.
bool jpeg_decode(std::span<const uint8_t> jpeg, JpegPicture& picture, std::string* error = nullptr);

// The planes of a decoded picture, valid while it is neither decoded into
// again nor destroyed.
FilmPlanes jpeg_planes(const JpegPicture& picture);
