/*
 * Tests the screen set-up and the basic canvas calls of canvas/canvas.h. ScreenTest clears the
 * recorded messages before each test and frees the screen after it, because canvas_screen_init and
 * canvas_screen_init_geometry set up the shared screen_canvas and window_canvas. The geometry
 * tests check where the render area sits inside the framebuffer and that clearing reaches only it.
 * The other tests use IndexedCanvas to list exactly which pixels a call wrote, and check how
 * canvases are created, moved and released.
 */
#include "canvas/canvas.h"
#include "tests/support/recorded_messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

class ScreenTest : public testing::Test {
 protected:
  void SetUp() override { clear_recorded_messages(); }
  void TearDown() override { canvas_screen_free(); }
};

TEST_F(ScreenTest, DefaultGeometrySharesTheFramebuffer) {
  canvas_screen_init();
  EXPECT_EQ(screen_canvas.width, 512);
  EXPECT_EQ(screen_canvas.height, 384);
  EXPECT_EQ(window_canvas.width, 512);
  EXPECT_EQ(window_canvas.height, 384);
  // The default screen has no bars: both canvases start at the same pixel.
  EXPECT_EQ(screen_canvas.pixels, window_canvas.pixels);
  EXPECT_EQ(screen_canvas.has_alpha, 0);
  EXPECT_EQ(canvas_screen_get(), &screen_canvas);
  EXPECT_EQ(pixel_white, 0xFFFFFFFFu);
  EXPECT_EQ(pixel_black, 0xFF000000u);
  EXPECT_TRUE(std::all_of(window_canvas.pixels, window_canvas.pixels + 512 * 384, [](uint32_t p) { return p == 0; }));
  EXPECT_TRUE(recorded_messages().empty());
}

TEST_F(ScreenTest, LetterboxedRenderAreaLeavesTheBarsBlack) {
  // A 384-row render area in a 480-row window is centred, with (480 - 384) / 2 = 48 bar rows above
  // and below, so it starts 48 * 512 = 24576 pixels in.
  canvas_screen_init_geometry(512, 384, 480);
  ASSERT_EQ(screen_canvas.pixels - window_canvas.pixels, 24576);
  canvas_fill(screen_canvas, 0xFF123456u);
  // Fill, clear, fill again: the bar rows must still be zero afterwards, so neither the fills nor
  // the clear reach them.
  canvas_screen_clear();
  canvas_fill(screen_canvas, 0xFFABCDEFu);
  const uint32_t* frame = window_canvas.pixels;
  EXPECT_TRUE(std::all_of(frame, frame + 48 * 512, [](uint32_t p) { return p == 0; }));
  EXPECT_TRUE(std::all_of(frame + 432 * 512, frame + 480 * 512, [](uint32_t p) { return p == 0; }));
  EXPECT_EQ(frame[48 * 512], 0xFFABCDEFu);
  EXPECT_EQ(frame[432 * 512 - 1], 0xFFABCDEFu);
}

TEST_F(ScreenTest, ClearZeroesOnlyTheRenderArea) {
  // Width 8 with 2 render rows in a 4-row window leaves one bar row on each side, so the render
  // area is indices 8 to 23.
  canvas_screen_init_geometry(8, 2, 4);
  std::fill_n(window_canvas.pixels, 8 * 4, 0xFFFFFFFFu);
  canvas_screen_clear();
  for (int i = 0; i < 8 * 4; ++i) {
    const bool in_render_area = i >= 8 && i < 24;
    EXPECT_EQ(window_canvas.pixels[i], in_render_area ? 0u : 0xFFFFFFFFu) << i;
  }
}

TEST_F(ScreenTest, ZeroSizeShowsHuffAndAllocatesNothing) {
  // A zero width records exactly one message and leaves the framebuffer unallocated.
  canvas_screen_init_geometry(0, 384, 384);
  ASSERT_EQ(recorded_messages().size(), 1u);
  EXPECT_EQ(recorded_messages()[0].title, "huff");
  EXPECT_EQ(recorded_messages()[0].text, "aaaaaaaaaaaaaaargg...  HUSK:    \nint  WIDTH = 320, HEIGHT = 240;");
  EXPECT_EQ(window_canvas.pixels, nullptr);
}

TEST_F(ScreenTest, ScaleTruncatesTowardZero) {
  canvas_screen_init();
  // 0.99 * 512 = 506.88 becomes 506, and -0.01 * 512 = -5.12 becomes -5, not -6.
  EXPECT_EQ(canvas_scale_x(0.99f), 506);
  EXPECT_EQ(canvas_scale_x(0.5f), 256);
  EXPECT_EQ(canvas_scale_y(0.5f), 192);
  EXPECT_EQ(canvas_scale_x(-0.01f), -5);
}

TEST(CanvasPack, PacksLowBytesAndUnpacksColour) {
  // Arguments are r, g, b, a, packed with a in the top byte, then r, g, b; each keeps only its low
  // byte, so 256 gives 0, -1 gives 0xFF and 0x1FF gives 0xFF.
  EXPECT_EQ(canvas_pack(0x12, 0x34, 0x56, 0x78), 0x78123456u);
  EXPECT_EQ(canvas_pack(256, 0, 0, 255), 0xFF000000u);
  EXPECT_EQ(canvas_pack(-1, 0x100, 0x1FF, 0), 0x00FF00FFu);
  int32_t r = 0, g = 0, b = 0;
  canvas_unpack(0x78123456u, r, g, b);
  EXPECT_EQ(r, 0x12);
  EXPECT_EQ(g, 0x34);
  EXPECT_EQ(b, 0x56);
}

// A small canvas whose pixels are their own indices, so any stray write shows.
struct IndexedCanvas {
  // Pixel i holds the value i, so any pixel that no longer equals its index was written.
  explicit IndexedCanvas(int32_t w, int32_t h) : pixels(static_cast<std::size_t>(w * h)) {
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint32_t>(i);
    // The canvas borrows the vector's block and has has_alpha 0.
    canvas = {w, h, pixels.data(), 0};
  }
  std::vector<uint32_t> changed_indices() const {
    std::vector<uint32_t> changed;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      if (pixels[i] != i) changed.push_back(static_cast<uint32_t>(i));
    }
    return changed;
  }
  std::vector<uint32_t> pixels;
  Canvas canvas;
};

TEST(CanvasPutPixel, StoresOnlyInsideTheCanvas) {
  struct Case {
    int32_t x, y;
    std::vector<uint32_t> changed;
  };
  // Index is y * 10 + x on the 10x5 canvas, so (9, 4) is 49 and (3, 2) is 23; x of 10, y of 5 and
  // any negative coordinate write nothing.
  const Case cases[] = {
      {0, 0, {0}}, {9, 4, {49}}, {10, 0, {}}, {0, 5, {}}, {-1, 0, {}}, {0, -1, {}}, {3, 2, {23}},
  };
  for (const Case& c : cases) {
    IndexedCanvas target(10, 5);
    canvas_put_pixel(target.canvas, c.x, c.y, 0xDEADBEEFu);
    EXPECT_EQ(target.changed_indices(), c.changed) << c.x << "," << c.y;
  }
}

TEST(CanvasHline, WritesHalfOpenRunWithScreenStride) {
  struct Case {
    int32_t x0, y, x1;
    uint32_t first, count;
  };
  // The run covers x0 up to but not including x1 on row y, and x1 at or below x0 writes nothing.
  // Row 5 from 10 to 13 writes index 5 * 512 + 10 and the two after it.
  const Case cases[] = {{10, 5, 10, 0, 0}, {10, 5, 13, 5 * 512 + 10, 3}, {10, 5, 4, 0, 0}, {0, 0, 512, 0, 512}};
  for (const Case& c : cases) {
    IndexedCanvas target(WIDTH, 8);
    canvas_hline(target.canvas, c.x0, c.y, c.x1, 0xDEADBEEFu);
    std::vector<uint32_t> expected;
    for (uint32_t i = 0; i < c.count; ++i) expected.push_back(c.first + i);
    EXPECT_EQ(target.changed_indices(), expected) << c.x0 << "," << c.y << "," << c.x1;
  }
}

TEST(CanvasCreate, AllocatesOrComesBackEmpty) {
  OwnedCanvas made(canvas_create(3, 2));
  EXPECT_EQ(made->width, 3);
  EXPECT_EQ(made->height, 2);
  EXPECT_NE(made->pixels, nullptr);
  EXPECT_EQ(made->has_alpha, 0);
  canvas_fill(made.get(), 0xFF00FF00u);
  EXPECT_TRUE(std::all_of(made->pixels, made->pixels + 6, [](uint32_t p) { return p == 0xFF00FF00u; }));

  // A negative size gives width 0 and no pixels; a zero height keeps the width but allocates
  // nothing.
  const Canvas negative = canvas_create(-1, 5);
  EXPECT_EQ(negative.width, 0);
  EXPECT_EQ(negative.pixels, nullptr);

  const Canvas flat = canvas_create(7, 0);
  EXPECT_EQ(flat.width, 7);
  EXPECT_EQ(flat.height, 0);
  EXPECT_EQ(flat.pixels, nullptr);

  // Moving hands the block over and leaves made with null pixels; release gives the Canvas back
  // and empties moved; canvas_release frees the block and zeroes the width and pointer.
  OwnedCanvas moved = std::move(made);
  EXPECT_EQ(made->pixels, nullptr);
  EXPECT_EQ(moved->width, 3);
  Canvas released = moved.release();
  EXPECT_EQ(moved->pixels, nullptr);
  canvas_release(released);
  EXPECT_EQ(released.pixels, nullptr);
  EXPECT_EQ(released.width, 0);
}

}  // namespace
