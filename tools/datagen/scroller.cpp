/*
 * Lays out the scrolling credits as one tall picture. A cursor row starts at FIRST_ROW and moves
 * down as emblems, headings and word-wrapped paragraphs are drawn into three separate masks, one
 * for each kind of mark. picture_scroller feeds in the whole text in reading order. finish then
 * checks that the cursor has not passed LAST_ROW, merges the masks into a soft dark outline and
 * paints each mask over it. Every writing call moves the cursor by what it drew plus a fixed gap,
 * so the calls must come in the order the text is read.
 */
#include "tools/datagen/palette.h"
#include "tools/datagen/picture.h"
#include "tools/datagen/pictures.h"
#include "tools/datagen/snowflake.h"
#include "tools/datagen/type.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The scroller is drawn at screen column 5, so the grey half (columns 0 to
// 255) shows its columns 0 to 250: the text is centred there.
constexpr int TEXT_CENTRE = 123;
// Lines wider than this many pixels make fits throw, and paragraph starts a new line before a word
// would cross it.
constexpr int TEXT_WIDTH = 222;
// The first lines stand low in the window when the show starts, and
// everything has passed the middle of the screen before the show ends
// (the window's top reaches row 1500 at 100 seconds).
constexpr int FIRST_ROW = 236;
constexpr int LAST_ROW = 1700;

// Holds the cursor top_ and one mask for each kind of mark, so that finish can give emblems and
// headings FROST and body text WHITE.
class ScrollWriter {
 public:
  ScrollWriter()
      : heading_font_(type_font(Face::serif_bold, 17)),
        body_font_(type_font(Face::sans, 13)),
        headings_(SCROLL_WIDTH, SCROLL_HEIGHT),
        body_(SCROLL_WIDTH, SCROLL_HEIGHT),
        emblems_(SCROLL_WIDTH, SCROLL_HEIGHT) {}

  // The flake is centred radius rows below the cursor, so it fills rows top_ to top_ + 2·radius.
  // With radius 22 the cursor then moves 44 + 14 = 58 rows.
  void emblem(double radius) {
    raster_union(emblems_, snowflake_path({TEXT_CENTRE, top_ + radius}, radius));
    top_ += static_cast<int>(2 * radius) + 14;
  }

  void heading(std::string_view text) {
    const TypeStyle style{&heading_font_, Align::centre, 1};
    // Headings are never wrapped, so a heading that is too wide throws before anything is drawn.
    fits(style, text);
    type_line(headings_, style, text, TEXT_CENTRE, top_);
    top_ += type_line_height(style) + 6;
  }

  // Word-wrapped to the column, every line centred.
  void paragraph(std::string_view text) {
    const TypeStyle style{&body_font_, Align::centre, 0};
    std::string line;
    std::size_t pos = 0;
    while (pos < text.size()) {
      // After the last word, find returns npos and min turns it into the text's end. pos then
      // lands one past the end, which ends the loop.
      const std::size_t end = std::min(text.find(' ', pos), text.size());
      const std::string_view word = text.substr(pos, end - pos);
      const std::string longer = line.empty() ? std::string(word) : line + " " + std::string(word);
      // A word moves to the next line only when the current line already holds something. So a
      // single word wider than the column still reaches set, where fits throws.
      if (!line.empty() && type_width(style, longer) > TEXT_WIDTH) {
        set(style, line);
        line = std::string(word);
      } else {
        line = longer;
      }
      pos = end + 1;
    }
    if (!line.empty()) {
      set(style, line);
    }
    // A paragraph costs 18 rows per line plus 8 after it, so a three-line paragraph moves the
    // cursor 62 rows.
    top_ += 8;
  }

  void gap(int rows) { top_ += rows; }

  OwnedCanvas finish() const {
    // This is checked first, so text that runs too long fails before any compositing is done.
    if (top_ > LAST_ROW) {
      throw std::logic_error("scroller: the text runs to row " + std::to_string(top_) + ", past the show's end");
    }
    // A dark, soft outline keeps white type legible on grey and over the snow.
    Mask all = headings_;
    // all starts as a copy of the heading mask and has the other two masks screened in, so the
    // outline surrounds every kind of mark.
    mask_screen(all, body_);
    mask_screen(all, emblems_);
    Picture picture(SCROLL_WIDTH, SCROLL_HEIGHT);
    Mask outline = all;
    // Dilating by one pixel, blurring and scaling by 1.6 spread the outline past the glyph edges.
    // It is filled first, at 0.85 opacity, so that the type painted afterwards sits on top of it.
    mask_dilate(outline, 1);
    mask_blur(outline, 1.3);
    mask_scale(outline, 1.6f);
    picture.fill(outline, paint_solid(NAVY_DEEP), 0.85f);
    picture.fill(emblems_, paint_solid(FROST));
    picture.fill(headings_, paint_solid(FROST));
    picture.fill(body_, paint_solid(WHITE));
    return picture.to_canvas();
  }

 private:
  // This only measures the line, which lets both heading and set check a line before drawing it.
  static void fits(const TypeStyle& style, std::string_view line) {
    if (type_width(style, line) > TEXT_WIDTH) {
      throw std::logic_error("scroller: \"" + std::string(line) + "\" does not fit the column");
    }
  }

  void set(const TypeStyle& style, const std::string& line) {
    fits(style, line);
    type_line(body_, style, line, TEXT_CENTRE, top_);
    // Body lines step by a fixed 18 rows, while headings step by the font's own line height plus
    // 6.
    top_ += 18;
  }

  Font heading_font_;
  Font body_font_;
  Mask headings_;
  Mask body_;
  Mask emblems_;
  int top_ = FIRST_ROW;
};

}  // namespace

// Every call below moves the cursor down, so lengthening the text can push it past LAST_ROW and
// make finish throw.
OwnedCanvas picture_scroller() {
  ScrollWriter scroll;
  scroll.emblem(22);
  scroll.heading("welcome");
  scroll.paragraph(
      "Come in from the cold! This is tuk, a small winter demo. Pour yourself something warm, "
      "lean back and let it snow for a hundred seconds.");
  scroll.gap(22);

  scroll.heading("how it is made");
  scroll.paragraph(
      "Every pixel you see is worked out by the processor, one by one, in a single framebuffer of "
      "512 by 384 pixels, and only then handed to the screen.");
  scroll.paragraph(
      "The snow falling behind these words is two hundred textured squares passing through our own "
      "little 3D renderer: turned, moved, sorted from far to near, clipped, projected and blended "
      "into the picture, every frame.");
  scroll.paragraph(
      "The tune is a four-channel tracker module. Its notes were written as text, its instruments "
      "made from sine waves and noise, and a small program packed it all into the old Amiga format.");
  scroll.paragraph(
      "The pictures on the right change every twenty seconds. When the snow stops, a short film "
      "takes over.");
  scroll.gap(22);

  scroll.heading("winter notes");
  scroll.paragraph(
      "A snow crystal grows six arms because frozen water locks into a hexagonal lattice. All six "
      "arms meet the same cold and damp on the way down, so they grow alike; no two crystals fall "
      "quite the same way, so no two look quite alike.");
  scroll.paragraph(
      "Fresh snow is mostly air. That is why a snowy night is so quiet: a new blanket of snow "
      "swallows sound.");
  scroll.paragraph(
      "Clear winter nights are often the coldest, because with no clouds overhead the ground gives "
      "its warmth straight back to the sky.");
  scroll.gap(22);

  scroll.heading("the film");
  scroll.paragraph(
      "When the snow stops, the renderer that drew it has one more job: a snowman dancing on a "
      "frozen pond, built from spheres, cones and boxes and drawn frame by frame, with a jingle of "
      "his own.");
  scroll.gap(22);

  scroll.heading("thank you");
  scroll.paragraph(
      "To everyone who ever stayed up far too late to finish a demo, and to you for watching "
      "this one.");
  scroll.gap(16);
  scroll.heading("keep warm,");
  scroll.heading("see you next winter");
  scroll.gap(18);
  scroll.emblem(20);
  return scroll.finish();
}
