#pragma once

#include "canvas/canvas.h"

#include <cstdint>
#include <vector>

// A PNG of the canvas: truecolour with alpha (colour type 6) when the canvas
// has alpha, else truecolour (type 2), 8 bits per sample. Nothing that varies
// between runs (times, text) is written, so equal canvases give equal files.
std::vector<uint8_t> png_encode(const Canvas& canvas);
