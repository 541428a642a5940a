/*
 * Turns UTF-8 text into coverage on a Mask through the font layer. type_font accepts a face only
 * if fontconfig resolves it to the expected DejaVu file, and only then loads it. type_width and
 * type_line follow one rule so that measuring and drawing agree. With zero tracking the whole line
 * is measured and rendered in one call. Otherwise each UTF-8 character is handled on its own, with
 * the tracking added after it. stamp merges each rendered piece into the mask and drops pixels
 * that fall outside it.
 */
#include "tools/datagen/type.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

struct FaceName {
  const char* fontconfig;
  const char* file;  // what fontconfig must resolve the name to
};

// Pairs each face with its fontconfig pattern and the file name the match must end in. The throw
// is reached only for a value outside the enum.
FaceName face_name(Face face) {
  switch (face) {
    case Face::sans:
      return {"DejaVu Sans:style=Book", "DejaVuSans.ttf"};
    case Face::sans_bold:
      return {"DejaVu Sans:style=Bold", "DejaVuSans-Bold.ttf"};
    case Face::serif:
      return {"DejaVu Serif:style=Book", "DejaVuSerif.ttf"};
    case Face::serif_bold:
      return {"DejaVu Serif:style=Bold", "DejaVuSerif-Bold.ttf"};
    case Face::mono:
      return {"DejaVu Sans Mono:style=Book", "DejaVuSansMono.ttf"};
  }
  throw std::invalid_argument("type: unknown face");
}

// One UTF-8 character from pos on; advances pos.
std::string_view next_character(std::string_view text, std::size_t& pos) {
  // The lead byte sets the length: 0xF0 and up is 4 bytes, 0xE0 is 3, 0xC0 is 2, and anything
  // lower, including a stray continuation byte, is taken alone. The caller must keep pos below
  // text.size().
  std::size_t length = 1;
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead >= 0xF0) {
    length = 4;
  } else if (lead >= 0xE0) {
    length = 3;
  } else if (lead >= 0xC0) {
    length = 2;
  }
  // Clamped so a cut-off sequence yields only the bytes left. For example, 0xE2 with one byte
  // remaining gives a one-byte view, and pos stops exactly at the end.
  length = std::min(length, text.size() - pos);
  const std::string_view character = text.substr(pos, length);
  pos += length;
  return character;
}

void stamp(Mask& mask, const TextCoverage& line, int left, int top) {
  for (int y = 0; y < line.height; ++y) {
    for (int x = 0; x < line.width; ++x) {
      const int mx = left + x;
      const int my = top + y;
      if (mx < 0 || my < 0 || mx >= mask.width || my >= mask.height) {
        continue;
      }
      float& cell = mask.at(mx, my);
      // Taking the maximum makes overlapping glyphs a union rather than a sum. Coverage 0..255
      // becomes 0..1.
      cell = std::max(cell, line.at(x, y) / 255.0f);
    }
  }
}

}  // namespace

Font type_font(Face face, int pixel_size) {
  const FaceName name = face_name(face);
  const std::string path = font_match(name.fontconfig);
  // Rejects any other font that fontconfig returns in place of the DejaVu file.
  if (path.size() < std::string_view(name.file).size() || !path.ends_with(std::string("/") + name.file)) {
    throw std::runtime_error(std::string("type: fontconfig gives \"") + path + "\" for " + name.fontconfig +
                             "; install fonts-dejavu-core");
  }
  Font font = font_load(path.c_str(), pixel_size);
  if (!font) {
    throw std::runtime_error("type: cannot load " + path);
  }
  return font;
}

int type_width(const TypeStyle& style, std::string_view text) {
  if (style.tracking == 0) {
    return font_line_width(*style.font, text);
  }
  int width = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    width += font_line_width(*style.font, next_character(text, pos)) + style.tracking;
  }
  // The loop adds tracking after every character, and the last one is taken back. For "abc" with
  // widths 5, 6, 5 and tracking 2: 5+2+6+2+5+2−2 = 20.
  return width - (text.empty() ? 0 : style.tracking);
}

int type_line_height(const TypeStyle& style) { return font_metrics(*style.font).line_height; }

void type_line(Mask& mask, const TypeStyle& style, std::string_view text, int x, int top) {
  const int width = type_width(style, text);
  int left = x;
  if (style.align == Align::centre) {
    // Integer halving, so an odd width places the extra pixel to the right of x.
    left = x - width / 2;
  }
  if (style.align == Align::right) {
    left = x - width;
  }
  if (style.tracking == 0) {
    stamp(mask, font_render_line(*style.font, text), left, top);
    return;
  }
  for (std::size_t pos = 0; pos < text.size();) {
    const std::string_view character = next_character(text, pos);
    stamp(mask, font_render_line(*style.font, character), left, top);
    // Advances by the same per-character width plus tracking that type_width sums, so alignment
    // matches what is drawn.
    left += font_line_width(*style.font, character) + style.tracking;
  }
}
