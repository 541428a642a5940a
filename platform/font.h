#pragma once

// Fonts for text into canvases: a thin layer over FreeType, with fontconfig
// choosing fonts by name. Nothing outside this layer sees a FreeType type.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Size of the default font, close to a desktop's standard interface text.
inline constexpr int32_t DEFAULT_FONT_PIXEL_SIZE = 16;

struct FontFace;  // the FreeType face behind a Font, private to the layer
struct FontFaceRelease {
  void operator()(FontFace* face) const;
};

// One typeface at one pixel size. Move-only; releases its face when it goes.
// An empty Font (failed load) draws nothing.
struct Font {
  std::unique_ptr<FontFace, FontFaceRelease> face;
  int32_t pixel_size = 0;

  explicit operator bool() const { return face != nullptr; }
};

// Loads a font at a size in pixels (the em height, like a font's point size
// at 72 dpi). path_or_name is a file when it contains a '/', otherwise a
// fontconfig name such as "DejaVu Sans:bold"; null or empty means the
// default sans-serif font. Gives an empty Font when nothing can be loaded.
Font font_load(const char* path_or_name, int32_t pixel_size);

// The default sans-serif font at DEFAULT_FONT_PIXEL_SIZE, loaded on first use
// and kept; null when the system has none.
const Font* font_default();

// The file fontconfig picks for a name (null or empty: the default sans-serif
// font; that lookup is made once and remembered); empty when none is found.
std::string font_match(const char* name);

// Vertical metrics of a line in whole pixels: the baseline lies `ascent`
// below the top of the line, and a line is ascent + descent high.
struct FontMetrics {
  int32_t ascent = 0;
  int32_t descent = 0;
  int32_t line_height = 0;
};

FontMetrics font_metrics(const Font& font);

// Advance width of one line of UTF-8 text in pixels (bytes that are not UTF-8
// count as Latin-1 characters).
int32_t font_line_width(const Font& font, std::string_view text);

// One line of text rendered as anti-aliased coverage (0 = background,
// 255 = fully inked), `width` x `height` bytes, top row first: the line's
// advance width by its height, baseline at `ascent`.
struct TextCoverage {
  int32_t width = 0;
  int32_t height = 0;
  int32_t ascent = 0;
  std::vector<uint8_t> coverage;

  uint8_t at(int32_t x, int32_t y) const { return coverage[static_cast<std::size_t>(y) * width + x]; }
};

TextCoverage font_render_line(const Font& font, std::string_view text);
