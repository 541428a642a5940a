#pragma once

#include "canvas/canvas.h"

#include <cstdint>
#include <vector>

// A PNG of the canvas: truecolour with alpha (colour type 6) when the canvas
// has alpha, else truecolour (type 2), 8 bits per sample. Nothing that varies
// between runs (times, text) is written, so equal canvases give equal files.
// Throws std::invalid_argument for a canvas without pixels and
// std::runtime_error when libpng fails.
std::vector<uint8_t> image_encode_png(const Canvas& canvas);
