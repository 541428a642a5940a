#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The film's pictures made from their decoded planes by our own code, so that
// every system that decodes the same JPEG to the same planes shows the same
// pixels, whichever library handed the planes over.

// One plane of 8-bit samples, `width` x `height`, rows `stride` bytes apart.
struct FilmPlane {
  const uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t stride = 0;
};

// A picture as a JPEG holds it: Y, Cb and Cr at full range (JFIF, BT.601),
// each chroma sample centred on the 2^shift x 2^shift luma samples it
// covers. Without chroma planes (data null) the picture is grey.
struct FilmPlanes {
  FilmPlane y;
  FilmPlane cb;
  FilmPlane cr;
  int chroma_shift_x = 1;  // 0 or 1
  int chroma_shift_y = 1;  // 0 or 1
};

// Fills `out` (width x height pixels 0xFFRRGGBB, rows width apart) with the
// picture scaled bilinearly to that size: every plane sampled at the output
// pixel's centre (chroma on its own grid, so it is smooth, never repeated;
// edges held), then converted to RGB by the JFIF equations. Integer
// arithmetic throughout: the same planes give the same pixels everywhere.
void film_picture_convert(const FilmPlanes& planes, int width, int height, std::span<uint32_t> out);
