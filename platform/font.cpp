/*
 * Loads fonts through FreeType and renders single lines of text as coverage bytes. A font is found
 * through fontconfig unless it is given as a path. Each face holds a share of the one process-wide
 * FreeType library. Text is decoded as UTF-8 one character at a time, and the glyph for each
 * character is loaded into the face's slot. That glyph is then either measured or drawn before the
 * next character is loaded.
 */
#include "platform/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <optional>

namespace {

// One FreeType library for the process. Each face keeps a share of it, so the
// library outlives every face made from it, whatever the order of release.
struct FreeTypeLibrary {
  FT_Library handle = nullptr;

  FreeTypeLibrary() {
    if (FT_Init_FreeType(&handle) != 0) {
      // Leaving the handle null makes the destructor skip the release and makes font_load refuse
      // to open faces.
      handle = nullptr;
    }
  }
  ~FreeTypeLibrary() {
    if (handle != nullptr) {
      FT_Done_FreeType(handle);
    }
  }
  FreeTypeLibrary(const FreeTypeLibrary&) = delete;
  FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;
};

std::shared_ptr<FreeTypeLibrary> freetype_library() {
  // It is created once, on the first call; the static keeps one share for the life of the process.
  static const auto library = std::make_shared<FreeTypeLibrary>();
  return library;
}

}  // namespace

// It sits outside the anonymous namespace because font.h declares it, and Font holds it through
// FontFaceRelease.
struct FontFace {
  std::shared_ptr<FreeTypeLibrary> library;
  FT_Face face = nullptr;

  FontFace(std::shared_ptr<FreeTypeLibrary> owner, FT_Face loaded) : library(std::move(owner)), face(loaded) {}
  // Members are destroyed after this body runs, so the face is released while its library share is
  // still held.
  ~FontFace() { FT_Done_Face(face); }
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;
};

namespace {

struct FontFile {
  std::string path;
  int index = 0;  // face within a collection file
};

struct PatternRelease {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternRelease>;

std::optional<FontFile> match_font_file(const char* name) {
  if (FcInit() == FcFalse) {
    return std::nullopt;
  }
  // It parses a fontconfig name such as "DejaVu Sans:bold"; configuration and default
  // substitutions are applied before matching.
  const Pattern pattern(FcNameParse(reinterpret_cast<const FcChar8*>(name)));
  if (!pattern) {
    return std::nullopt;
  }
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  const Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
  FcChar8* file = nullptr;
  if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) {
    return std::nullopt;
  }
  // The file string belongs to the match pattern, so it is copied here before that pattern is
  // destroyed.
  FontFile found{reinterpret_cast<const char*>(file)};
  FcPatternGetInteger(match.get(), FC_INDEX, 0, &found.index);
  return found;
}

const std::optional<FontFile>& default_font_file() {
  // The lookup runs once, and a failed lookup is remembered too.
  static const std::optional<FontFile> file = match_font_file("sans-serif");
  return file;
}

std::optional<FontFile> find_font_file(const char* path_or_name) {
  const std::string_view request = path_or_name != nullptr ? path_or_name : "";
  if (request.empty()) {
    return default_font_file();
  }
  if (request.find('/') != std::string_view::npos) {
    // A path is used as given, with face index 0; whether it opens is left to FT_New_Face.
    return FontFile{std::string(request)};
  }
  return match_font_file(path_or_name);
}

// How a UTF-8 lead byte starts its sequence: length, value bits, and the
// smallest character that sequence length may encode.
struct Utf8Lead {
  std::size_t length;
  char32_t bits;
  char32_t smallest;
};

// 0xC0, 0xC1 and leads above 0xF4 could only start overlong or out-of-range sequences, so they
// fall through as single bytes. ASCII and stray continuation bytes do the same.
constexpr Utf8Lead utf8_lead(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) {
    return {2, lead & 0x1Fu, 0x80};
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    return {3, lead & 0x0Fu, 0x800};
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    return {4, lead & 0x07u, 0x10000};
  }
  return {1, lead, 0};
}

// The next character of UTF-8 text. A byte that does not start a well-formed
// sequence stands for itself, as Latin-1.
char32_t next_character(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const Utf8Lead lead = utf8_lead(byte(pos));
  // A sequence that runs past the end of the text is not decoded, and its lead byte stands alone.
  if (lead.length > 1 && pos + lead.length <= text.size()) {
    char32_t decoded = lead.bits;
    bool well_formed = true;
    for (std::size_t i = 1; i < lead.length; ++i) {
      well_formed = well_formed && (byte(pos + i) & 0xC0) == 0x80;
      // For C3 A9, the value is (0x03 << 6) | 0x29 = 0xE9, 'é'. For C3 41, the second byte is not
      // a continuation, so 0xC3 is returned and 'A' comes next.
      decoded = (decoded << 6) | (byte(pos + i) & 0x3Fu);
    }
    const bool surrogate = decoded >= 0xD800 && decoded <= 0xDFFF;
    // The smallest value for the sequence's length rejects overlong forms, such as E0 80 80 for 0.
    if (well_formed && decoded >= lead.smallest && decoded <= 0x10FFFF && !surrogate) {
      pos += lead.length;
      return decoded;
    }
  }
  return byte(pos++);
}

// Loads a character's glyph, hinted, rendered as coverage when asked; null
// when the face cannot load it (such characters take no room).
FT_GlyphSlot load_glyph(const Font& font, char32_t character, bool render) {
  const FT_Int32 flags = render ? FT_LOAD_RENDER : FT_LOAD_DEFAULT;
  if (FT_Load_Char(font.face->face, character, flags) != 0) {
    return nullptr;
  }
  // The face has one glyph slot, which the next load overwrites, so callers use it at once.
  return font.face->face->glyph;
}

// The advance is in 1/64 pixel and rounds to the nearest pixel: 600 gives 632 >> 6 = 9.
int32_t advance_of(FT_GlyphSlot glyph) { return static_cast<int32_t>((glyph->advance.x + 32) >> 6); }

uint8_t glyph_coverage(const FT_Bitmap& bitmap, unsigned row, unsigned column) {
  const unsigned char* line = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
  if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
    // Mono bitmaps hold eight pixels a byte, the most significant bit first: column 10 is bit 5 of
    // byte 1.
    return ((line[column / 8] >> (7 - column % 8)) & 1) != 0 ? 255 : 0;
  }
  return line[column];
}

// Adds the rendered glyph to the line's coverage with its origin at
// (pen_x, ascent); ink beyond the line's cell is cut.
void draw_glyph(TextCoverage& line, FT_GlyphSlot glyph, int32_t pen_x) {
  const FT_Bitmap& bitmap = glyph->bitmap;
  const bool readable =
      bitmap.pitch > 0 && (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY || bitmap.pixel_mode == FT_PIXEL_MODE_MONO);
  if (!readable) {
    return;
  }
  const int32_t left = pen_x + glyph->bitmap_left;
  // bitmap_top is the height of the glyph's top row above the baseline, which lies ascent rows
  // down.
  const int32_t top = line.ascent - glyph->bitmap_top;
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    const int32_t y = top + static_cast<int32_t>(row);
    if (y < 0 || y >= line.height) {
      continue;
    }
    for (unsigned column = 0; column < bitmap.width; ++column) {
      const int32_t x = left + static_cast<int32_t>(column);
      if (x >= 0 && x < line.width) {
        uint8_t& cell = line.coverage[static_cast<std::size_t>(y) * line.width + x];
        // Taking the maximum keeps overlapping glyphs from exceeding full coverage.
        cell = std::max(cell, glyph_coverage(bitmap, row, column));
      }
    }
  }
}

}  // namespace

// Defined where FontFace is complete, so font.h never needs FreeType's types.
void FontFaceRelease::operator()(FontFace* face) const { std::default_delete<FontFace>()(face); }

Font font_load(const char* path_or_name, int32_t pixel_size) {
  if (pixel_size <= 0) {
    return {};
  }
  const std::optional<FontFile> file = find_font_file(path_or_name);
  std::shared_ptr<FreeTypeLibrary> library = freetype_library();
  if (!file || library->handle == nullptr) {
    return {};
  }
  FT_Face face = nullptr;
  if (FT_New_Face(library->handle, file->path.c_str(), file->index, &face) != 0) {
    return {};
  }
  Font font;
  // The face is owned by the Font before the size is set, so the failed return below releases it.
  font.face.reset(std::make_unique<FontFace>(std::move(library), face).release());
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixel_size)) != 0) {
    return {};
  }
  font.pixel_size = pixel_size;
  return font;
}

const Font* font_default() {
  static const Font font = font_load(nullptr, DEFAULT_FONT_PIXEL_SIZE);
  // A failed load is kept too, so later calls give null without retrying.
  return font ? &font : nullptr;
}

std::string font_match(const char* name) {
  const std::optional<FontFile> file = name == nullptr || *name == '\0' ? default_font_file() : match_font_file(name);
  return file ? file->path : std::string();
}

FontMetrics font_metrics(const Font& font) {
  if (!font) {
    return {};
  }
  // FreeType rounds the scaled ascender up and the descender down to whole pixels.
  const FT_Size_Metrics& size = font.face->face->size->metrics;
  FontMetrics metrics;
  // Values are in 1/64 pixel. Adding 63 before the shift rounds up, so 960 gives 15 and 961 gives
  // 16.
  metrics.ascent = static_cast<int32_t>((size.ascender + 63) >> 6);
  metrics.descent = static_cast<int32_t>((-size.descender + 63) >> 6);
  metrics.line_height = metrics.ascent + metrics.descent;
  return metrics;
}

int32_t font_line_width(const Font& font, std::string_view text) {
  if (!font) {
    return 0;
  }
  int32_t width = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    // Glyphs are loaded without rendering, so measuring costs no bitmaps; characters the face
    // cannot load add nothing.
    if (FT_GlyphSlot glyph = load_glyph(font, next_character(text, pos), false)) {
      width += advance_of(glyph);
    }
  }
  return width;
}

TextCoverage font_render_line(const Font& font, std::string_view text) {
  TextCoverage line;
  if (!font) {
    return line;
  }
  const FontMetrics metrics = font_metrics(font);
  line.width = font_line_width(font, text);
  line.height = metrics.line_height;
  line.ascent = metrics.ascent;
  // Empty text gives width 0, and so an empty coverage.
  line.coverage.assign(static_cast<std::size_t>(line.width) * static_cast<std::size_t>(line.height), 0);
  int32_t pen_x = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    if (FT_GlyphSlot glyph = load_glyph(font, next_character(text, pos), true)) {
      draw_glyph(line, glyph, pen_x);
      pen_x += advance_of(glyph);
    }
  }
  return line;
}
