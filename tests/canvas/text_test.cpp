/*
 * Tests the font loader and canvas_text, which paints a box black and sets a cell the size of the
 * rendered line, in the background colour, at a fixed inset inside it. The glyphs are blended from
 * the background toward the foreground. The font tests cover fontconfig lookup by null, path or
 * name, the metrics, size scaling, empty fonts after failed loads and UTF-8 reading. The canvas
 * tests start from SENTINEL and sort every pixel into outside the box, box margin or cell, so
 * stray writes, clipping and ignored colour alpha all show up.
 */
#include "canvas/text.h"
#include "platform/font.h"
#include "tests/canvas/test_canvases.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// No pixel drawn with these colours can equal it: the margin is black and cell pixels keep blue at
// 255, so any pixel still holding it was never written.
constexpr uint32_t SENTINEL = 0xFF5A5A5Au;
constexpr uint32_t BLACK = 0xFF000000u;
constexpr uint32_t WHITE = 0xFFFFFFFFu;
constexpr uint32_t BLUE = 0xFF0000FFu;
constexpr const char* DEJAVU_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Cell {
  int32_t width;
  int32_t height;
};

// The cell canvas_text gives a line in the default font: the line's width by the font's line
// height.
Cell cell_of(const char* text) {
  const Font* font = font_default();
  return {font_line_width(*font, text), font_metrics(*font).line_height};
}

// White on blue: every glyph pixel lies between the two, so red equals green
// and blue stays full.
bool between_blue_and_white(uint32_t p) {
  int32_t r = 0, g = 0, b = 0;
  canvas_unpack(p, r, g, b);
  return (p >> 24) == 0xFF && r == g && b == 255;
}

TEST(Font, DefaultIsFoundThroughFontconfig) {
  // With no name, the match is expected to resolve to the default face's file path, which is
  // printed on failure.
  EXPECT_NE(font_match(nullptr).find("DejaVuSans"), std::string::npos) << font_match(nullptr);
  const Font* font = font_default();
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->pixel_size, DEFAULT_FONT_PIXEL_SIZE);
  const FontMetrics metrics = font_metrics(*font);
  EXPECT_GT(metrics.ascent, 0);
  EXPECT_GT(metrics.descent, 0);
  EXPECT_EQ(metrics.line_height, metrics.ascent + metrics.descent);
}

TEST(Font, LoadedByPathMatchesTheDefault) {
  const Font by_path = font_load(DEJAVU_SANS, DEFAULT_FONT_PIXEL_SIZE);
  // A null path loads the default face, so both must render the same coverage byte for byte.
  const Font by_default = font_load(nullptr, DEFAULT_FONT_PIXEL_SIZE);
  ASSERT_TRUE(by_path);
  ASSERT_TRUE(by_default);
  const TextCoverage a = font_render_line(by_path, "Tuk 123");
  const TextCoverage b = font_render_line(by_default, "Tuk 123");
  EXPECT_GT(a.width, 0);
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  EXPECT_EQ(a.coverage, b.coverage);
}

TEST(Font, LoadsByFontconfigNameAndSize) {
  const Font sans = font_load("DejaVu Sans", 16);
  const Font mono = font_load("DejaVu Sans Mono", 16);
  const Font big = font_load("DejaVu Sans", 32);
  ASSERT_TRUE(sans && mono && big);
  // Monospace gives "i" the width of "W"; the proportional face does not.
  EXPECT_EQ(font_line_width(mono, "iiii"), font_line_width(mono, "WWWW"));
  EXPECT_LT(font_line_width(sans, "iiii"), font_line_width(sans, "WWWW"));
  // Twice the size, about twice the width and height.
  EXPECT_NEAR(font_line_width(big, "Winter"), 2 * font_line_width(sans, "Winter"), 4);
  EXPECT_NEAR(font_metrics(big).line_height, 2 * font_metrics(sans).line_height, 2);
}

TEST(Font, FailedLoadsGiveAnEmptyFont) {
  EXPECT_FALSE(font_load("/no/such/font.ttf", 16));
  // A zero pixel size fails like a missing file and gives a font that tests false.
  EXPECT_FALSE(font_load(DEJAVU_SANS, 0));
  const Font empty;
  EXPECT_EQ(font_line_width(empty, "abc"), 0);
  EXPECT_EQ(font_render_line(empty, "abc").coverage.size(), 0u);
}

TEST(Font, ReadsUtf8) {
  const Font* font = font_default();
  ASSERT_NE(font, nullptr);
  // "ø" as UTF-8 is one character, the width of the same letter given as Latin-1.
  EXPECT_EQ(font_line_width(*font, "\xC3\xB8"), font_line_width(*font, "\xF8"));
  // Read byte by byte, the two would be two Latin-1 characters whose widths add up differently.
  EXPECT_NE(font_line_width(*font, "\xC3\xB8"), font_line_width(*font, "\xC3") + font_line_width(*font, "\xB8"));
}

TEST(CanvasText, OneLetterInWhiteOnBlue) {
  constexpr int32_t X = 7, Y = 5, W = 100, H = 30;
  const Cell cell = cell_of("A");
  ASSERT_GT(cell.width, 0);
  ASSERT_GT(cell.height, 0);
  // The cell must fit above the box's bottom edge after the inset; otherwise it would be clipped
  // and the sorting below would misjudge its last rows.
  ASSERT_LE(cell.height, H - TEXT_CELL_OFFSET);

  OwnedCanvas canvas = filled_canvas(128, 48, SENTINEL);
  canvas_text(nullptr, X, Y, W, H, "A", WHITE, BLUE, &canvas.get());

  int32_t pure_white = 0, in_between = 0;
  for (int32_t y = 0; y < 48; ++y) {
    for (int32_t x = 0; x < 128; ++x) {
      const uint32_t p = pixel(canvas.get(), x, y);
      const bool in_box = x >= X && x < X + W && y >= Y && y < Y + H;
      const int32_t cell_x = x - X - TEXT_CELL_OFFSET, cell_y = y - Y - TEXT_CELL_OFFSET;
      const bool in_cell = cell_x >= 0 && cell_x < cell.width && cell_y >= 0 && cell_y < cell.height;
      if (!in_box) {
        ASSERT_EQ(p, SENTINEL) << x << ", " << y;
      } else if (!in_cell) {
        ASSERT_EQ(p, BLACK) << x << ", " << y;
      } else {
        // Inside the cell every pixel is background, ink or a blend of the two; the counts then
        // require both full ink and anti-aliased edges.
        ASSERT_TRUE(between_blue_and_white(p)) << std::hex << p << " at " << std::dec << x << ", " << y;
        pure_white += p == WHITE;
        in_between += p != WHITE && p != BLUE;
      }
    }
  }
  // The cell starts at (X + 10, Y + 10) with background in its corners.
  EXPECT_EQ(pixel(canvas.get(), X + 10, Y + 10), BLUE);
  EXPECT_EQ(pixel(canvas.get(), X + 9, Y + 10), BLACK);
  EXPECT_EQ(pixel(canvas.get(), X + 10, Y + 9), BLACK);
  EXPECT_EQ(pixel(canvas.get(), X + 10 + cell.width - 1, Y + 10 + cell.height - 1), BLUE);
  EXPECT_GT(pure_white, 0) << "no fully inked pixel";
  EXPECT_GT(in_between, 0) << "no anti-aliased pixel";
}

TEST(CanvasText, LongTextIsCutAtTheBox) {
  constexpr int32_t X = 4, Y = 3, W = 60, H = 30;
  const std::string text = "WWWWWWWWWWWWWWWWWW";
  // The eighteen W's must overrun the 60-pixel box, or the edge checks below would not test the
  // cut.
  ASSERT_GT(cell_of(text.c_str()).width, W);
  OwnedCanvas canvas = filled_canvas(80, 40, SENTINEL);
  canvas_text(nullptr, X, Y, W, H, text, WHITE, BLUE, &canvas.get());
  const int32_t first_cell_row = Y + TEXT_CELL_OFFSET;
  for (int32_t y = first_cell_row; y < first_cell_row + cell_of("W").height; ++y) {
    EXPECT_TRUE(between_blue_and_white(pixel(canvas.get(), X + W - 1, y))) << y;  // the cell reaches the box's edge
    EXPECT_EQ(pixel(canvas.get(), X + W, y), SENTINEL) << y;                      // and stops there
  }
}

TEST(CanvasText, BoxBeyondTheCanvasIsCutAtItsEdges) {
  // The canvas is a window into a larger block: any write outside it, or
  // wrapping into the next row, shows up on the guard pixels.
  constexpr int32_t VIEW_WIDTH = 40, VIEW_HEIGHT = 20, GUARD_ROWS = 2;
  // The three boxes of 100 x 30 run past the right and bottom edges, past the left, top and right,
  // and past the left and bottom.
  for (const auto& [x, y] : {std::pair{30, 10}, std::pair{-50, -15}, std::pair{-5, 12}}) {
    SCOPED_TRACE(testing::Message() << "box at " << x << ", " << y);
    OwnedCanvas block = filled_canvas(VIEW_WIDTH, VIEW_HEIGHT + 2 * GUARD_ROWS, SENTINEL);
    // The view starts GUARD_ROWS rows into the block and shares its row width, so a write above or
    // below the view lands in a guard row.
    Canvas canvas{VIEW_WIDTH, VIEW_HEIGHT, block->pixels + GUARD_ROWS * VIEW_WIDTH, 0};
    canvas_text(nullptr, x, y, 100, 30, "Snow", WHITE, BLUE, &canvas);
    for (int32_t row = 0; row < VIEW_HEIGHT + 2 * GUARD_ROWS; ++row) {
      for (int32_t column = 0; column < VIEW_WIDTH; ++column) {
        const int32_t cx = column, cy = row - GUARD_ROWS;
        // A box pixel counts only where it also falls within the view's rows; the loop covers only
        // the view's columns.
        const bool in_box = cx >= x && cx < x + 100 && cy >= y && cy < y + 30 && cy >= 0 && cy < VIEW_HEIGHT;
        const uint32_t p = pixel(block.get(), column, row);
        if (in_box) {
          // Every box pixel becomes black margin or cell colours, none equal to SENTINEL, so a
          // skipped pixel shows up here.
          EXPECT_NE(p, SENTINEL) << cx << ", " << cy;
        } else {
          EXPECT_EQ(p, SENTINEL) << cx << ", " << cy;
        }
      }
    }
  }
}

TEST(CanvasText, NothingIsDrawnWithoutACanvasABoxOrAFont) {
  EXPECT_NO_FATAL_FAILURE(canvas_text(nullptr, 0, 0, 100, 30, "A", WHITE, BLUE, nullptr));
  OwnedCanvas canvas = filled_canvas(16, 16, SENTINEL);
  canvas_text(nullptr, 0, 0, 0, 30, "A", WHITE, BLUE, &canvas.get());
  canvas_text(nullptr, 0, 0, 30, -1, "A", WHITE, BLUE, &canvas.get());
  const Font not_loaded = font_load("/no/such/font.ttf", 16);
  // A font that failed to load draws nothing, not even the black box.
  canvas_text(&not_loaded, 0, 0, 16, 16, "A", WHITE, BLUE, &canvas.get());
  for (int32_t i = 0; i < 16 * 16; ++i) {
    ASSERT_EQ(canvas->pixels[i], SENTINEL) << i;
  }
}

TEST(CanvasText, ColourAlphaIsIgnoredAndAnEmptyTextLeavesABlackBox) {
  OwnedCanvas canvas = filled_canvas(40, 40, SENTINEL);
  // Both colours carry alpha 0. With empty text the cell has no width, so the whole box is margin,
  // painted opaque black.
  canvas_text(nullptr, 0, 0, 40, 40, "", 0x00FFFFFFu, 0x000000FFu, &canvas.get());
  for (int32_t i = 0; i < 40 * 40; ++i) {
    ASSERT_EQ(canvas->pixels[i], BLACK) << i;
  }
  canvas_text(nullptr, 0, 0, 40, 40, "I", 0x00FFFFFFu, 0x000000FFu, &canvas.get());
  // The cell's corner comes out opaque blue, though the background was given with alpha 0.
  EXPECT_EQ(pixel(canvas.get(), 10, 10), BLUE);
}

TEST(CanvasText, ExplicitFontAndSizeSetTheCell) {
  const Font big = font_load(DEJAVU_SANS, 40);
  ASSERT_TRUE(big);
  // The cell size comes from the 40-pixel font passed in, so the checks below fail if canvas_text
  // measures with another font.
  const int32_t cell_width = font_line_width(big, "Hi");
  const int32_t cell_height = font_metrics(big).line_height;
  OwnedCanvas canvas = filled_canvas(120, 80, SENTINEL);
  canvas_text(&big, 0, 0, 120, 80, "Hi", WHITE, BLUE, &canvas.get());
  EXPECT_TRUE(between_blue_and_white(pixel(canvas.get(), 10 + cell_width - 1, 10 + cell_height - 1)));
  // The pixels one past the cell to the right and one below it are black margin, so the cell's
  // bounds are exact.
  EXPECT_EQ(pixel(canvas.get(), 10 + cell_width, 10), BLACK);
  EXPECT_EQ(pixel(canvas.get(), 10, 10 + cell_height), BLACK);
}

}  // namespace
