/*
 * Draws a line of text into a canvas box. It asks the font for a coverage map of the line and
 * precomputes 256 shades from back_colour to text_colour. It then writes every pixel of the
 * clipped box: a shade looked up by coverage inside the text cell, and opaque black elsewhere.
 */
#include "canvas/text.h"

#include <algorithm>
#include <array>

namespace {

// The colour between background and text for a coverage, exact at both ends.
uint32_t shade(uint32_t text_colour, uint32_t back_colour, uint32_t coverage) {
  std::array<int32_t, 3> text{};
  std::array<int32_t, 3> back{};
  canvas_unpack(text_colour, text[0], text[1], text[2]);
  canvas_unpack(back_colour, back[0], back[1], back[2]);
  std::array<int32_t, 3> mixed{};
  const auto weight = static_cast<int32_t>(coverage);
  for (std::size_t c = 0; c < mixed.size(); ++c) {
    // Adding 127 before dividing by 255 rounds to nearest, so coverage 0 gives exactly the
    // background and 255 exactly the text. With text 255, back 0 and coverage 128 the result is
    // 32767 / 255 = 128.
    mixed[c] = (text[c] * weight + back[c] * (255 - weight) + 127) / 255;
  }
  return canvas_pack(mixed[0], mixed[1], mixed[2], 255);
}

}  // namespace

void canvas_text(const Font* font, int32_t x, int32_t y, int32_t width, int32_t height, std::string_view text,
                 uint32_t text_colour, uint32_t back_colour, Canvas* canvas) {
  if (canvas == nullptr || canvas->pixels == nullptr || width <= 0 || height <= 0) {
    return;
  }
  if (font == nullptr) {
    font = font_default();
  }
  if (font == nullptr || !*font) {
    return;
  }
  const TextCoverage line = font_render_line(*font, text);
  std::array<uint32_t, 256> shades{};
  for (uint32_t coverage = 0; coverage < shades.size(); ++coverage) {
    shades[coverage] = shade(text_colour, back_colour, coverage);
  }
  const uint32_t black = canvas_pack(0, 0, 0, 255);

  // The box cut to the canvas, in canvas coordinates.
  const int64_t left = std::max<int64_t>(x, 0);
  // These sums are 64-bit so that x + width cannot overflow before the cut to the canvas.
  const int64_t right = std::min<int64_t>(int64_t{x} + width, canvas->width);
  const int64_t top = std::max<int64_t>(y, 0);
  const int64_t bottom = std::min<int64_t>(int64_t{y} + height, canvas->height);
  for (int64_t row = top; row < bottom; ++row) {
    uint32_t* out = canvas->pixels + row * canvas->width;
    // Maps a canvas row to a cell row: the cell begins TEXT_CELL_OFFSET below y, so with y 20
    // canvas row 30 is cell row 0.
    const int64_t cell_y = row - y - TEXT_CELL_OFFSET;
    const bool in_cell_rows = cell_y >= 0 && cell_y < line.height;
    for (int64_t column = left; column < right; ++column) {
      const int64_t cell_x = column - x - TEXT_CELL_OFFSET;
      const bool in_cell = in_cell_rows && cell_x >= 0 && cell_x < line.width;
      out[column] = in_cell ? shades[line.at(static_cast<int32_t>(cell_x), static_cast<int32_t>(cell_y))] : black;
    }
  }
}
