#pragma once

#include "canvas/canvas.h"
#include "platform/font.h"

#include <cstdint>
#include <string_view>

// Kept, but the demo draws no text into canvases: its pictures carry their own.

// Where the text cell starts inside the box, from its left and top edges.
inline constexpr int32_t TEXT_CELL_OFFSET = 10;

// Draws one line of text into the width x height box at (x, y) of the canvas.
// The whole box becomes opaque black; the text cell (the line's advance width
// by the font's line height) starts TEXT_CELL_OFFSET pixels in from the box's
// top-left corner, filled with back_colour, and carries the glyphs in
// text_colour, anti-aliased between the two. Colour alphas are ignored:
// everything written is opaque. The cell is cut at the box and the box at
// the canvas. A null font means font_default(); a null canvas, an empty box
// or a font that failed to load draws nothing.
void canvas_text(const Font* font, int32_t x, int32_t y, int32_t width, int32_t height, std::string_view text,
                 uint32_t text_colour, uint32_t back_colour, Canvas* canvas);
