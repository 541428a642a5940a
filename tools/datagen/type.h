#pragma once

// Type for the pictures: lines of DejaVu set through the project's font
// layer and turned into coverage masks, so they can be filled, outlined and
// shadowed like any other shape.

#include "platform/font.h"
#include "tools/datagen/raster.h"

#include <string_view>

// The faces of fonts-dejavu-core.
enum class Face { sans, sans_bold, serif, serif_bold, mono };

// The face at a pixel size. Throws std::runtime_error when fontconfig does
// not find the DejaVu face itself: a stand-in font would change every picture.
Font type_font(Face face, int pixel_size);

enum class Align { left, centre, right };

struct TypeStyle {
  const Font* font = nullptr;
  Align align = Align::left;
  int tracking = 0;  // extra pixels after every character
};

// Advance width of the line in pixels, tracking included.
int type_width(const TypeStyle& style, std::string_view text);
// The line's height in pixels (ascent plus descent).
int type_line_height(const TypeStyle& style);

// Adds the line to the mask (union). x is the left edge, the centre or the
// right edge as the style aligns; top is the top of the line.
void type_line(Mask& mask, const TypeStyle& style, std::string_view text, int x, int top);
