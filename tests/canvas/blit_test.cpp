/*
 * Tests the blitting, line and whole-canvas operations of canvas/blit.h pixel by pixel.
 * Destinations start filled with SENTINEL, so any pixel written outside the expected rectangle
 * shows, and every expected covered pixel is read back from the source at the matching position.
 * Clipping tests are tables of a request plus the rectangle it must write and the source pixel at
 * that rectangle's corner. Arithmetic tests use single pixels worked out by hand, or the reference
 * formulas from reference_blends. The last tests show that calls on canvases without pixels leave
 * everything as it was.
 */
#include "canvas/blit.h"
#include "tests/canvas/reference_blends.h"
#include "tests/canvas/test_canvases.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

// Fill of every destination: a pixel still equal to it after a call was not written, and blended
// cases mix the source over it.
constexpr uint32_t SENTINEL = 0xFF5A5A5Au;

// Half-open rectangle: left and top are inside, left + width and top + height are outside.
bool inside(int32_t x, int32_t y, int32_t left, int32_t top, int32_t width, int32_t height) {
  return x >= left && x < left + width && y >= top && y < top + height;
}

// A blit request and where it must land: the destination rectangle written
// and the source pixel that lands on its top-left corner.
struct BlitCase {
  std::string name;
  // dx, dy place the source corner sx, sy in the destination; a zero h, whatever w is, blits the
  // whole source, as the third case shows.
  int32_t dst_width, dst_height, src_width, src_height;
  int32_t dx, dy, sx, sy, w, h;
  // out_x, out_y, out_width and out_height give the destination rectangle written; from_x, from_y
  // is the source pixel that lands on out_x, out_y.
  int32_t out_x, out_y, out_width, out_height, from_x, from_y;
};

// First case: 100x50 at -10,-5 loses 10 columns and 5 rows, so 90x45 land at 0,0 starting from
// source 10,5. The 600-row case shows canvas_blit stopping at 384 rows even on a destination 1000
// high. A source corner of -3,-2 drops 3 columns and 2 rows of the window and moves the write to
// 13,12.
const std::array BLIT_CASES = {
    BlitCase{"picture at -10,-5 copies 90x45 from 10,5", 512, 384, 100, 50, -10, -5, 0, 0, 0, 0, 0, 0, 90, 45, 10, 5},
    BlitCase{"100 wide at x 500 writes 12 columns", 512, 384, 100, 50, 500, 0, 0, 0, 0, 0, 500, 0, 12, 50, 0, 0},
    BlitCase{"w 256 with h 0 draws the whole source", 512, 384, 300, 40, 3, 4, 0, 0, 256, 0, 3, 4, 300, 40, 0, 0},
    BlitCase{"600 rows are cut to 384", 16, 1000, 16, 700, 0, 0, 0, 0, 16, 600, 0, 0, 16, 384, 0, 0},
    BlitCase{"left and right edges at once", 10, 10, 30, 5, -5, 0, 0, 0, 0, 0, 0, 0, 10, 5, 5, 0},
    BlitCase{"bottom edge", 20, 20, 8, 8, 2, 15, 0, 0, 0, 0, 2, 15, 8, 5, 0, 0},
    BlitCase{"window past the end of the source", 64, 64, 20, 30, 5, 0, 0, 20, 20, 25, 5, 0, 20, 10, 0, 20},
    BlitCase{"window past the right of the source", 64, 64, 20, 30, 0, 0, 15, 0, 10, 4, 0, 0, 5, 4, 15, 0},
    BlitCase{"window before the source's first pixel", 64, 64, 20, 30, 10, 10, -3, -2, 6, 6, 13, 12, 3, 4, 0, 0},
    BlitCase{"entirely right of the destination", 64, 64, 20, 30, 64, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    BlitCase{"entirely above the destination", 64, 64, 20, 30, 0, -30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    BlitCase{"window wholly outside the source", 64, 64, 20, 30, 0, 0, 0, 30, 20, 5, 0, 0, 0, 0, 0, 0},
};

// Runs every case with an opaque and with a translucent source: the same
// pixels are reached, copied in the one case and blended in the other.
class BlitClipping : public testing::TestWithParam<bool> {};

TEST_P(BlitClipping, WritesExactlyTheClippedRectangle) {
  const bool with_alpha = GetParam();
  for (const BlitCase& c : BLIT_CASES) {
    SCOPED_TRACE(c.name);
    OwnedCanvas dst = filled_canvas(c.dst_width, c.dst_height, SENTINEL);
    // Opaque sources have alpha 0xFF with has_alpha 0 and are copied; translucent ones have alpha
    // 0x90 with has_alpha 1 and are blended over SENTINEL.
    OwnedCanvas src = coordinate_canvas(c.src_width, c.src_height, with_alpha ? 0x90 : 0xFF, with_alpha ? 1 : 0);
    // White with tint off leaves the source colours as they are.
    canvas_blit(dst.get(), src.get(), c.dx, c.dy, c.sx, c.sy, c.w, c.h, 0xFFFFFFFFu, false);

    int32_t wrong = 0;
    for (int32_t y = 0; y < c.dst_height; ++y) {
      for (int32_t x = 0; x < c.dst_width; ++x) {
        uint32_t expected = SENTINEL;
        if (inside(x, y, c.out_x, c.out_y, c.out_width, c.out_height)) {
          // Destination x maps back to source from_x + (x - out_x), and likewise for y.
          const uint32_t s = pixel(src.get(), c.from_x + x - c.out_x, c.from_y + y - c.out_y);
          expected = with_alpha ? reference_blend(SENTINEL, s) : s;
        }
        // Only the first three wrong pixels are reported, so a badly clipped case does not flood
        // the log; wrong still counts them all for the check below.
        if (pixel(dst.get(), x, y) != expected && ++wrong <= 3) {
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << pixel(dst.get(), x, y) << ", expected "
                        << expected;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(OpaqueAndAlpha, BlitClipping, testing::Values(false, true),
                         [](const auto& test) { return test.param ? "AlphaSource" : "OpaqueSource"; });

// Unlike canvas_blit, canvas_blit_alpha draws nothing for a zero size; its window is still clipped
// against both canvases.
TEST(BlitAlpha, ClipsAgainstBothCanvasesWithoutDefaultsOrRowCut) {
  struct Case {
    std::string name;
    int32_t dx, dy, sx, sy, w, h;
    int32_t out_x, out_y, out_width, out_height, from_x, from_y;
  };
  // Example: 20x10 at 25,27 on the 32x32 destination keeps 7 columns and 5 rows; a 20x20 window
  // from 10,15 on the 20x20 source keeps 10x5.
  const std::array cases = {
      Case{"above and left", -10, -5, 0, 0, 20, 10, 0, 0, 10, 5, 10, 5},
      Case{"past the right and bottom", 25, 27, 0, 0, 20, 10, 25, 27, 7, 5, 0, 0},
      Case{"past the end of the source", 0, 0, 10, 15, 20, 20, 0, 0, 10, 5, 10, 15},
      Case{"negative source corner", 4, 4, -2, -1, 5, 5, 6, 5, 3, 4, 0, 0},
      Case{"zero size draws nothing", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OwnedCanvas dst = filled_canvas(32, 32, SENTINEL);
    OwnedCanvas src = coordinate_canvas(20, 20, 0x40, 1);
    // Colour 0 with tint off plays no part in the result.
    canvas_blit_alpha(dst.get(), src.get(), c.dx, c.dy, c.sx, c.sy, c.w, c.h, 0, false);
    for (int32_t y = 0; y < 32; ++y) {
      for (int32_t x = 0; x < 32; ++x) {
        const bool covered = inside(x, y, c.out_x, c.out_y, c.out_width, c.out_height);
        const uint32_t expected =
            covered ? reference_blend(SENTINEL, pixel(src.get(), c.from_x + x - c.out_x, c.from_y + y - c.out_y))
                    : SENTINEL;
        ASSERT_EQ(pixel(dst.get(), x, y), expected) << x << ", " << y;
      }
    }
  }
}

TEST(BlitAlpha, BlitAlphaAtBlendsTheWholeSourceWithoutTint) {
  OwnedCanvas dst = filled_canvas(8, 8, SENTINEL);
  OwnedCanvas src = coordinate_canvas(3, 2, 0x80, 1);
  // A 3x2 source at 6,7 on an 8x8 destination fits only as 2x1; the checks at 5,7 and 6,6 show
  // nothing spills left or up.
  canvas_blit_alpha_at(dst.get(), src.get(), 6, 7);
  EXPECT_EQ(pixel(dst.get(), 6, 7), reference_blend(SENTINEL, pixel(src.get(), 0, 0)));
  EXPECT_EQ(pixel(dst.get(), 7, 7), reference_blend(SENTINEL, pixel(src.get(), 1, 0)));
  EXPECT_EQ(pixel(dst.get(), 5, 7), SENTINEL);
  EXPECT_EQ(pixel(dst.get(), 6, 6), SENTINEL);
}

// One source pixel over one destination pixel, with the expected result
// worked out by hand from d = (d * (255 - a) + s * a) >> 8.
struct BlendCase {
  std::string name;
  uint32_t dst, src;
  bool tint;
  uint32_t colour;
  uint32_t expected;
};

// Worked alpha-128 case, red byte: (0x60 * 127 + 0x20 * 128) >> 8 = 16288 >> 8 = 63 = 0x3F. A tint
// replaces only the colour bytes: the alpha byte still mixes with the source alpha, so a tint with
// alpha 0x00 at source alpha 0xFF still gives 0xFE there, and a red tint's green byte becomes
// (0xFF * 127) >> 8 = 0x7E.
const std::array BLEND_CASES = {
    BlendCase{"alpha 255 turns 255 into 254", 0xFF000000u, 0xFFFFFFFFu, false, 0, 0xFEFEFEFEu},
    BlendCase{"alpha 255 ignores the destination", 0x12808080u, 0xFFFFFFFFu, false, 0, 0xFEFEFEFEu},
    BlendCase{"alpha 0 still rewrites: d becomes (d * 255) >> 8", 0xFFFF8001u, 0x00ABCDEFu, false, 0, 0xFEFE7F00u},
    BlendCase{"alpha 128 mixes every byte, alpha (255 * 127 + 128 * 128) >> 8", 0xFF604020u, 0x80204060u, false, 0,
              0xBE3F3F3Fu},
    BlendCase{"tint red at alpha 128 over white", 0xFFFFFFFFu, 0x8000FF00u, true, 0xFFFF0000u, 0xBEFE7E7Eu},
    BlendCase{"tint ignores the source colour at alpha 255", 0xFF000000u, 0xFF123456u, true, 0x00FFFFFFu, 0xFEFEFEFEu},
    BlendCase{"colour without tint plays no part", 0xFF000000u, 0xFFFFFFFFu, false, 0xFFFF0000u, 0xFEFEFEFEu},
};

TEST(BlitAlpha, ArithmeticOfOnePixel) {
  for (const BlendCase& c : BLEND_CASES) {
    SCOPED_TRACE(c.name);
    // This source is built with has_alpha 1, so both calls below take the blending path.
    OwnedCanvas src = filled_canvas(1, 1, c.src, 1);
    OwnedCanvas through_blit = filled_canvas(1, 1, c.dst);
    // canvas_blit and canvas_blit_alpha must give the same bytes for the same pixel and arguments.
    canvas_blit(through_blit.get(), src.get(), 0, 0, 0, 0, 1, 1, c.colour, c.tint);
    EXPECT_EQ(pixel(through_blit.get(), 0, 0), c.expected);
    OwnedCanvas through_blit_alpha = filled_canvas(1, 1, c.dst);
    canvas_blit_alpha(through_blit_alpha.get(), src.get(), 0, 0, 0, 0, 1, 1, c.colour, c.tint);
    EXPECT_EQ(pixel(through_blit_alpha.get(), 0, 0), c.expected);
  }
}

TEST(BlitOpaque, CopiesWholePixelsAndIgnoresColourAndTint) {
  OwnedCanvas dst = filled_canvas(4, 4, SENTINEL);
  OwnedCanvas src = filled_canvas(2, 2, 0x00ABCDEFu);  // alpha 0 but has_alpha 0: copied as is
  // A red tint would change a blended pixel; with has_alpha 0 the 2x2 block at 1,1 must be copied
  // word for word, and 3,3 stays untouched.
  canvas_blit(dst.get(), src.get(), 1, 1, 0, 0, 2, 2, 0xFFFF0000u, true);
  EXPECT_EQ(pixel(dst.get(), 1, 1), 0x00ABCDEFu);
  EXPECT_EQ(pixel(dst.get(), 2, 2), 0x00ABCDEFu);
  EXPECT_EQ(pixel(dst.get(), 3, 3), SENTINEL);
}

TEST(BlitOpaque, BlitAtPlacesTheWholeSource) {
  OwnedCanvas dst = filled_canvas(512, 384, SENTINEL);
  OwnedCanvas src = coordinate_canvas(240, 240);
  // 240x240 at 264,72 ends at 503,311; the pixels just right of and just left of the block stay
  // SENTINEL.
  canvas_blit_at(dst.get(), src.get(), 264, 72);
  EXPECT_EQ(pixel(dst.get(), 264, 72), coordinate_pixel(0, 0));
  EXPECT_EQ(pixel(dst.get(), 503, 311), coordinate_pixel(239, 239));
  EXPECT_EQ(pixel(dst.get(), 504, 311), SENTINEL);
  EXPECT_EQ(pixel(dst.get(), 263, 72), SENTINEL);
}

TEST(Blit, CanvasesWithoutPixelsAreLeftAlone) {
  OwnedCanvas dst = filled_canvas(4, 4, SENTINEL);
  // Width and height are set but pixels is null: such a canvas must be neither read as a source
  // nor written as a destination.
  Canvas no_pixels{4, 4, nullptr, 1};
  canvas_blit(dst.get(), no_pixels, 0, 0, 0, 0, 0, 0, 0, false);
  canvas_blit_alpha_at(dst.get(), no_pixels, 0, 0);
  EXPECT_EQ(pixel(dst.get(), 0, 0), SENTINEL);
  OwnedCanvas src = filled_canvas(4, 4, 0xFF000000u, 1);
  canvas_blit_at(no_pixels, src.get(), 0, 0);  // must not write through the null block
  EXPECT_EQ(no_pixels.pixels, nullptr);
}

TEST(Vline, PaintsRowsUpToButNotIncludingTheEnd) {
  struct Case {
    std::string name;
    int32_t x, y0, y1;
    int32_t first_row, end_row;  // rows painted in column x
  };
  // Rows run half-open from y0 to y1, clipped to the 384 rows of the canvas; y1 at or below y0
  // paints nothing, and so does a column outside 0 to 511.
  const std::array cases = {
      Case{"0 to 384 paints every row", 256, 0, 384, 0, 384},
      Case{"0 to 383 leaves row 383", 256, 0, 383, 0, 383},
      Case{"rows above the canvas are skipped", 256, -5, 3, 0, 3},
      Case{"rows below the canvas are skipped", 256, 380, 1000, 380, 384},
      Case{"empty range", 256, 10, 10, 0, 0},
      Case{"reversed range", 256, 10, 5, 0, 0},
      Case{"column left of the canvas", -1, 0, 384, 0, 0},
      Case{"column right of the canvas", 512, 0, 384, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OwnedCanvas canvas = filled_canvas(512, 384, SENTINEL);
    canvas_vline(canvas.get(), c.x, c.y0, c.y1, 0xFF00FF00u);
    for (int32_t y = 0; y < 384; ++y) {
      for (int32_t x = 0; x < 512; ++x) {
        const bool painted = x == c.x && y >= c.first_row && y < c.end_row;
        ASSERT_EQ(pixel(canvas.get(), x, y), painted ? 0xFF00FF00u : SENTINEL) << x << ", " << y;
      }
    }
  }
}

// One value for every pixel of a canvas, the fade level and colour, and the value each pixel must
// end up with.
struct FadeCase {
  std::string name;
  uint32_t pixel;
  int32_t level;
  uint32_t colour;
  uint32_t expected;
};

TEST(Fade, AllFourBytesTowardTheColour) {
  // Alpha fades like the other bytes. Level 128 of 0xFF000000 toward 0x00FFFFFF: alpha (255 * 128)
  // >> 8 = 127 (0x7F), each colour byte (255 * 127) >> 8 = 126 (0x7E), so the picture weighs level
  // and the colour 255 - level.
  const std::array cases = {
      FadeCase{"level 255 keeps the picture times 255/256", 0xFF804020u, 255, 0xFFFFFFFFu, 0xFE7F3F1Fu},
      FadeCase{"level 0 gives the colour times 255/256", 0x12345678u, 0, 0xFFFFFFFFu, 0xFEFEFEFEu},
      FadeCase{"only the low byte of the level counts", 0x12345678u, 256, 0xFFFFFFFFu, 0xFEFEFEFEu},
      FadeCase{"level 128 halfway", 0xFF000000u, 128, 0x00FFFFFFu, 0x7F7E7E7Eu},
  };
  for (const FadeCase& c : cases) {
    SCOPED_TRACE(c.name);
    OwnedCanvas canvas = filled_canvas(5, 3, c.pixel);
    canvas_fade(canvas.get(), c.level, c.colour);
    for (int32_t i = 0; i < 15; ++i) {
      EXPECT_EQ(canvas->pixels[i], c.expected) << i;
    }
  }
}

TEST(FadeInto, FadesOnlyPixelsAboveTheAlphaThreshold) {
  // Only alphas above 200 fade. Alpha 0xC9 fades with weight 200, giving (255 * 200) >> 8 = 199
  // (0xC7) per colour byte toward colour 0 and (201 * 200) >> 8 = 157 (0x9D) for alpha.
  const std::array cases = {
      FadeCase{"alpha 200 is copied unchanged", 0xC8112233u, 255, 0xFF000000u, 0xC8112233u},
      FadeCase{"alpha 201 fades with weight (255 * 201) >> 8 = 200", 0xC9FFFFFFu, 255, 0, 0x9DC7C7C7u},
      FadeCase{"level 0 gives the colour whatever the alpha", 0xFF123456u, 0, 0xFFFFFFFFu, 0xFEFEFEFEu},
      FadeCase{"only the low byte of the level counts", 0xC9FFFFFFu, 0x1FF, 0, 0x9DC7C7C7u},
      FadeCase{"alpha 0 is copied unchanged", 0x00ABCDEFu, 128, 0xFFFFFFFFu, 0x00ABCDEFu},
  };
  for (const FadeCase& c : cases) {
    SCOPED_TRACE(c.name);
    OwnedCanvas src = filled_canvas(3, 3, c.pixel, 1);
    OwnedCanvas dst = filled_canvas(3, 3, SENTINEL);
    // The destination starts as SENTINEL and every case expects all nine pixels replaced, so each
    // source pixel is written, faded or not.
    canvas_fade_into(dst.get(), src.get(), c.level, c.colour);
    for (int32_t i = 0; i < 9; ++i) {
      EXPECT_EQ(dst->pixels[i], c.expected) << i;
    }
  }
}

// canvas_add takes the source first and the destination second, and adds byte by byte with
// saturation: 0x90 + 0x80 = 0x110 clamps to 0xFF.
TEST(Add, SaturatesEveryByteOfPixelPairs) {
  OwnedCanvas src = filled_canvas(2, 2, 0x90909090u);
  OwnedCanvas dst = filled_canvas(2, 2, 0x80808080u);
  pixel(src.get(), 1, 0) = 0x10203040u;
  pixel(dst.get(), 1, 0) = 0x01020304u;
  canvas_add(src.get(), dst.get());
  EXPECT_EQ(pixel(dst.get(), 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(pixel(dst.get(), 1, 0), 0x11223344u);
  EXPECT_EQ(pixel(dst.get(), 0, 1), 0xFFFFFFFFu);
  EXPECT_EQ(pixel(dst.get(), 1, 1), 0xFFFFFFFFu);
}

TEST(Add, LeavesTheLastPixelOfAnOddCountAlone) {
  // 3 x 3: four pairs run across the row ends, pixel 8 is left over.
  OwnedCanvas src = filled_canvas(3, 3, 0x01010101u);
  OwnedCanvas dst = filled_canvas(3, 3, 0x10101010u);
  canvas_add(src.get(), dst.get());
  for (int32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(dst->pixels[i], 0x11111111u) << i;
  }
  EXPECT_EQ(dst->pixels[8], 0x10101010u);
}

// The level is signed: below 0 leaves the destination alone, 255 and above copies the source, and
// in between the source weighs level and the destination 255 - level. Level 254: alpha (255 * 1)
// >> 8 = 0, colour bytes (255 * 254) >> 8 = 253 (0xFD).
TEST(Crossfade, SignedLevels) {
  struct Case {
    std::string name;
    int16_t level;
    uint32_t expected;
  };
  constexpr uint32_t SRC = 0x00FFFFFFu;
  constexpr uint32_t DST = 0xFF000000u;
  const std::array cases = {
      Case{"level -1 changes nothing", -1, DST},
      Case{"level -32768 changes nothing", -32768, DST},
      Case{"level 0 takes each byte times 255/256", 0, 0xFE000000u},
      Case{"level 128", 128, 0x7E7F7F7Fu},
      Case{"level 254 is still a blend", 254, 0x00FDFDFDu},
      Case{"level 255 copies exactly", 255, SRC},
      Case{"level 32767 copies exactly", 32767, SRC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OwnedCanvas src = filled_canvas(7, 3, SRC);
    OwnedCanvas dst = filled_canvas(7, 3, DST);
    canvas_crossfade(dst.get(), src.get(), c.level);
    for (int32_t i = 0; i < 21; ++i) {
      EXPECT_EQ(dst->pixels[i], c.expected) << i;
    }
  }
}

// Canvases of different sizes meet on the top-left area both have: every
// pixel there is mixed from the pixel at the same position, nothing else is
// read or written.
TEST(WholeCanvasOperations, WorkOnThePixelsBothCanvasesHave) {
  struct Sizes {
    int32_t dst_width, dst_height, src_width, src_height;
  };
  // The sizes cover a source larger, smaller, and larger in one direction only, plus equal widths
  // with a taller source.
  const std::array sizes = {Sizes{6, 4, 9, 7}, Sizes{9, 7, 6, 4}, Sizes{6, 7, 9, 4}, Sizes{5, 5, 5, 9},
                            Sizes{5, 3, 7, 3}};
  enum class Operation { fade_into, add, crossfade };
  for (const Sizes& s : sizes) {
    for (Operation operation : {Operation::fade_into, Operation::add, Operation::crossfade}) {
      SCOPED_TRACE(testing::Message() << "dst " << s.dst_width << "x" << s.dst_height << ", src " << s.src_width << "x"
                                      << s.src_height << ", operation " << static_cast<int>(operation));
      OwnedCanvas src = coordinate_canvas(s.src_width, s.src_height, 0xF0);
      OwnedCanvas dst = filled_canvas(s.dst_width, s.dst_height, SENTINEL);
      switch (operation) {
        case Operation::fade_into:
          canvas_fade_into(dst.get(), src.get(), 100, 0xFF102030u);
          break;
        case Operation::add:
          canvas_add(src.get(), dst.get());
          break;
        case Operation::crossfade:
          canvas_crossfade(dst.get(), src.get(), 77);
          break;
      }
      const int32_t width = std::min(s.dst_width, s.src_width);
      const int32_t height = std::min(s.dst_height, s.src_height);
      // Where the widths differ each row is a run of its own for the pairs.
      const bool one_run = s.dst_width == width && s.src_width == width;
      for (int32_t y = 0; y < s.dst_height; ++y) {
        for (int32_t x = 0; x < s.dst_width; ++x) {
          uint32_t expected = SENTINEL;
          if (x < width && y < height) {
            const uint32_t from = pixel(src.get(), x, y);
            // Example: 5x5 over 5x9 is one run of 25, so only pixel (4, 4) is left over for add;
            // 5x3 over 7x3 gives a run of 5 per row, so column 4 of every row is left over.
            const int32_t index = one_run ? y * width + x : x;
            const int32_t run = one_run ? width * height : width;
            switch (operation) {
              case Operation::fade_into:
                expected = reference_fade_into(from, 100, 0xFF102030u);
                break;
              case Operation::add:
                expected = (run % 2 == 1 && index == run - 1) ? SENTINEL : reference_add(SENTINEL, from);
                break;
              case Operation::crossfade:
                expected = reference_crossfade(SENTINEL, from, 77);
                break;
            }
          }
          ASSERT_EQ(pixel(dst.get(), x, y), expected) << x << ", " << y;
        }
      }
    }
  }
}

// Empty canvases, zero-row ones and ones with null pixels must be skipped on either side of each
// call; crossfade level 300 counts as a full copy, per the cases above.
TEST(WholeCanvasOperations, CanvasesWithoutPixelsAreLeftAlone) {
  OwnedCanvas canvas = filled_canvas(4, 4, SENTINEL);
  Canvas empty{};
  Canvas no_rows{4, 0, nullptr, 0};
  for (const Canvas& other : {empty, no_rows}) {
    canvas_fade_into(canvas.get(), other, 128, 0);
    canvas_add(other, canvas.get());
    canvas_crossfade(canvas.get(), other, 300);
  }
  Canvas unallocated{4, 4, nullptr, 0};
  canvas_fade(unallocated, 0, 0);
  canvas_crossfade(unallocated, canvas.get(), 300);
  canvas_add(canvas.get(), unallocated);
  for (int32_t i = 0; i < 16; ++i) {
    EXPECT_EQ(canvas->pixels[i], SENTINEL) << i;
  }
  EXPECT_EQ(unallocated.pixels, nullptr);
}

}  // namespace
