/*
 * Tests image_load_png by writing PNG files with png_write_picture, handing them to the loader
 * through blob_from_bytes, and checking the returned canvas, standard output, standard error and
 * recorded messages. DecodeTest cases pair a picture with its expected pixels, packed as
 * 0xAARRGGBB in row order, and its expected has_alpha flag. FailureTest cases pair damaged or
 * refused bytes with the start of the reason expected on standard error. Stand-alone tests cover
 * interlacing, the largest accepted side, ancillary chunks, and memory use for a chunk declaring a
 * huge length. Each parameterised fixture clears the recorded messages first, and successful
 * decodes expect none to appear.
 */
#include "assets/image.h"
#include "tests/assets/png_writer.h"
#include "tests/support/recorded_messages.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

namespace {

// label names the test; picture is written to a file; pixels are the expected canvas words;
// has_alpha is the expected flag.
struct DecodeCase {
  const char* label;
  PngPicture picture;
  std::vector<uint32_t> pixels;
  int32_t has_alpha;
};

// A case label as a test name: letters and digits, the rest underscores.
std::string test_name(std::string label) {
  for (char& ch : label) {
    // The cast keeps bytes above 127 from reaching isalnum as negative values; for example, "grey
    // 2 widens to full range" becomes "grey_2_widens_to_full_range".
    if (!std::isalnum(static_cast<unsigned char>(ch))) {
      ch = '_';
    }
  }
  return label;
}

void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.label; }

png_color rgb(uint8_t r, uint8_t g, uint8_t b) { return {r, g, b}; }

// A 10 x 9 truecolour-with-alpha picture whose every pixel differs, for the
// seven passes of an interlaced file.
DecodeCase interlaced_case() {
  DecodeCase c{"interlaced RGBA 8", {10, 9, PNG_COLOR_TYPE_RGB_ALPHA, 8, true, {}, {}, {}, {}}, {}, 1};
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 10; ++x) {
      // All channels stay within a byte: r reaches at most 225, g at most 224, b is masked, and a
      // falls no lower than 255 - 90 - 8 = 157.
      const int r = x * 25, g = y * 28, b = (x * 7 + y * 13) & 0xFF, a = 255 - x * 10 - y;
      c.picture.samples.insert(c.picture.samples.end(), {uint16_t(r), uint16_t(g), uint16_t(b), uint16_t(a)});
      // For x = 1, y = 0 the values are r 25, g 0, b 7 and a 245, giving 0xF5190007.
      c.pixels.push_back(uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b));
    }
  }
  return c;
}

// 16-bit cases expect only the high byte, so the samples 0x1234, 0xABCD and 0x00FF give
// 0xFF12AB00. Grey at depth 2 expects each step widened by 0x55, so 1 gives 0x55. Colour-key cases
// expect alpha 0 only on the matching pixel. has_alpha is 1 exactly where an alpha channel or tRNS
// is present.
std::vector<DecodeCase> decode_cases() {
  std::vector<png_color> palette16;
  for (uint8_t i = 0; i < 16; ++i) {
    // Entry i is (16i, 255 - 16i, i); index 7 is (112, 143, 7), which the palette 4 case expects
    // as 0xFF708F07.
    palette16.push_back(rgb(uint8_t(i * 16), uint8_t(255 - i * 16), i));
  }
  // clang-format off
  std::vector<DecodeCase> cases = {
      {"RGB 8",
       {3,
        2,
        PNG_COLOR_TYPE_RGB,
        8,
        false,
        {0x12, 0x34, 0x56, 0xFF, 0x00, 0x80, 0, 0, 0, 1, 2, 3, 0xAB, 0xCD, 0xEF, 255, 255, 255},
        {},
        {},
        {}},
       {0xFF123456, 0xFFFF0080, 0xFF000000, 0xFF010203, 0xFFABCDEF, 0xFFFFFFFF},
       0},
      {"RGBA 8",
       {2,
        2,
        PNG_COLOR_TYPE_RGB_ALPHA,
        8,
        false,
        {0x12, 0x34, 0x56, 0x78, 255, 0, 0, 0, 0, 255, 0, 128, 1, 2, 3, 255},
        {},
        {},
        {}},
       {0x78123456, 0x00FF0000, 0x8000FF00, 0xFF010203},
       1},
      {"RGB 16 keeps the high bytes",
       {2, 1, PNG_COLOR_TYPE_RGB, 16, false, {0x1234, 0xABCD, 0x00FF, 0xFF00, 0x0001, 0x8080}, {}, {}, {}},
       {0xFF12AB00, 0xFFFF0080},
       0},
      {"RGBA 16 keeps the high bytes",
       {2,
        1,
        PNG_COLOR_TYPE_RGB_ALPHA,
        16,
        false,
        {0x1234, 0x5678, 0x9ABC, 0xDEF0, 0xFFFF, 0, 0x7FFF, 0x0100},
        {},
        {},
        {}},
       {0xDE12569A, 0x01FF007F},
       1},
      {"palette 1",
       {9,
        1,
        PNG_COLOR_TYPE_PALETTE,
        1,
        false,
        {0, 1, 1, 0, 1, 0, 0, 1, 1},
        {rgb(10, 20, 30), rgb(200, 100, 50)},
        {},
        {}},
       {0xFF0A141E, 0xFFC86432, 0xFFC86432, 0xFF0A141E, 0xFFC86432, 0xFF0A141E, 0xFF0A141E, 0xFFC86432, 0xFFC86432},
       0},
      {"palette 2",
       {5,
        1,
        PNG_COLOR_TYPE_PALETTE,
        2,
        false,
        {3, 2, 1, 0, 3},
        {rgb(1, 2, 3), rgb(4, 5, 6), rgb(7, 8, 9), rgb(250, 251, 252)},
        {},
        {}},
       {0xFFFAFBFC, 0xFF070809, 0xFF040506, 0xFF010203, 0xFFFAFBFC},
       0},
      {"palette 4",
       {5, 1, PNG_COLOR_TYPE_PALETTE, 4, false, {15, 0, 7, 8, 1}, palette16, {}, {}},
       {0xFFF00F0F, 0xFF00FF00, 0xFF708F07, 0xFF807F08, 0xFF10EF01},
       0},
      {"palette 8 over two rows",
       {2,
        2,
        PNG_COLOR_TYPE_PALETTE,
        8,
        false,
        {2, 0, 1, 2},
        {rgb(0x11, 0x22, 0x33), rgb(0x44, 0x55, 0x66), rgb(0x77, 0x88, 0x99)},
        {},
        {}},
       {0xFF778899, 0xFF112233, 0xFF445566, 0xFF778899},
       0},
      {"palette with transparency",
       {3,
        1,
        PNG_COLOR_TYPE_PALETTE,
        8,
        false,
        {0, 1, 2},
        {rgb(0x11, 0x22, 0x33), rgb(0x44, 0x55, 0x66), rgb(0x77, 0x88, 0x99)},
        {0, 128},
        {}},
       {0x00112233, 0x80445566, 0xFF778899},
       1},
      {"grey 8",
       {3, 1, PNG_COLOR_TYPE_GRAY, 8, false, {0, 0x7F, 0xFF}, {}, {}, {}},
       {0xFF000000, 0xFF7F7F7F, 0xFFFFFFFF},
       0},
      {"grey 2 widens to full range",
       {4, 1, PNG_COLOR_TYPE_GRAY, 2, false, {0, 1, 2, 3}, {}, {}, {}},
       {0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF},
       0},
      {"grey 16 keeps the high byte",
       {2, 1, PNG_COLOR_TYPE_GRAY, 16, false, {0xABCD, 0x0102}, {}, {}, {}},
       {0xFFABABAB, 0xFF010101},
       0},
      {"grey with alpha 8",
       {2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {0x40, 0x80, 0xFF, 0x00}, {}, {}, {}},
       {0x80404040, 0x00FFFFFF},
       1},
      {"grey with alpha 16",
       {1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, {0x1234, 0xFEDC}, {}, {}, {}},
       {0xFE121212},
       1},
      {"grey with colour key",
       {2, 1, PNG_COLOR_TYPE_GRAY, 8, false, {0x7F, 0x80}, {}, {}, png_color_16{0, 0, 0, 0, 0x7F}},
       {0x007F7F7F, 0xFF808080},
       1},
      {"RGB with colour key",
       {2, 1, PNG_COLOR_TYPE_RGB, 8, false, {1, 2, 3, 1, 2, 4}, {}, {}, png_color_16{0, 1, 2, 3, 0}},
       {0x00010203, 0xFF010204},
       1},
  };
  // clang-format on
  cases.push_back(interlaced_case());
  // The interlaced case goes last, after the plain cases.
  return cases;
}

class DecodeTest : public testing::TestWithParam<DecodeCase> {
 protected:
  void SetUp() override { clear_recorded_messages(); }
};

TEST_P(DecodeTest, GivesThePixelsAndAlphaFlag) {
  const DecodeCase& c = GetParam();
  const std::vector<uint8_t> file = png_write_picture(c.picture);

  testing::internal::CaptureStdout();
  OwnedCanvas canvas(image_load_png(blob_from_bytes("picture.png", file)));
  // A successful decode prints nothing on standard output; FailureTest shows that a failure prints
  // the file name there.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  ASSERT_EQ(canvas->width, c.picture.width);
  ASSERT_EQ(canvas->height, c.picture.height);
  ASSERT_NE(canvas->pixels, nullptr);
  // Only width times height words are compared, which is the length of c.pixels.
  const std::vector<uint32_t> pixels(canvas->pixels, canvas->pixels + c.pixels.size());
  EXPECT_EQ(pixels, c.pixels);
  EXPECT_EQ(canvas->has_alpha, c.has_alpha);
  EXPECT_TRUE(recorded_messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Pictures, DecodeTest, testing::ValuesIn(decode_cases()),
                         [](const auto& param_info) { return test_name(param_info.param.label); });

TEST(DecodeTest, InterlacedAndPlainFilesGiveTheSamePixels) {
  // The same samples are written twice, and only the interlace flag differs between the two files.
  PngPicture picture = interlaced_case().picture;
  OwnedCanvas interlaced(image_load_png(blob_from_bytes("a.png", png_write_picture(picture))));
  picture.interlaced = false;
  OwnedCanvas plain(image_load_png(blob_from_bytes("b.png", png_write_picture(picture))));
  ASSERT_EQ(interlaced->width, plain->width);
  ASSERT_EQ(interlaced->height, plain->height);
  // 90 is the 10 x 9 pixel count of the interlaced case.
  EXPECT_TRUE(std::equal(plain->pixels, plain->pixels + 90, interlaced->pixels));
}

TEST(DecodeTest, TheLargestSideIsAccepted) {
  // 16384 is accepted on either side, while the failure cases show that 16385 is refused; both
  // shapes hold exactly 16384 grey samples.
  for (const auto& [width, height] : {std::pair{16384, 1}, std::pair{1, 16384}}) {
    PngPicture picture{width, height, PNG_COLOR_TYPE_GRAY, 8, false, std::vector<uint16_t>(16384, 0x42), {}, {}, {}};
    OwnedCanvas canvas(image_load_png(blob_from_bytes("wide.png", png_write_picture(picture))));
    ASSERT_EQ(canvas->width, width);
    ASSERT_EQ(canvas->height, height);
    // The last pixel checks that the whole row or column was decoded: grey 0x42 becomes
    // 0xFF424242.
    EXPECT_EQ(canvas->pixels[16383], 0xFF424242u);
  }
}

// The file with a chunk put in right after IHDR.
std::vector<uint8_t> with_chunk_after_header(std::vector<uint8_t> file, const std::vector<uint8_t>& chunk) {
  // png_find_chunk returns the offset of the chunk's length field. Adding 12 bytes of length, type
  // and CRC plus 13 bytes of IHDR data gives the position just after IHDR's CRC.
  const auto after_header = file.begin() + png_find_chunk(file, "IHDR") + 12 + 13;
  file.insert(after_header, chunk.begin(), chunk.end());
  return file;
}

TEST(DecodeTest, AncillaryChunksLeaveThePixelsAlone) {
  const PngPicture picture{2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, {0x10, 0x80, 0xF0, 0x40, 1, 2, 3, 4}, {}, {}, {}};
  const uint8_t gamma[] = {0, 0, 0x27, 0x10};  // 0.01: would darken everything if applied
  // For truecolour, bKGD holds three 16-bit values: red 0x00FF, green 0 and blue 0.
  const uint8_t background[] = {0, 0xFF, 0, 0, 0, 0};
  const uint8_t text[] = {'T', 'i', 't', 'l', 'e', 0, 's', 'n', 'o', 'w'};
  std::vector<uint8_t> file = png_write_picture(picture);
  file = with_chunk_after_header(file, png_chunk("gAMA", gamma));
  file = with_chunk_after_header(file, png_chunk("bKGD", background));
  // Each chunk goes right after IHDR, so the final order is tEXt, bKGD, gAMA.
  file = with_chunk_after_header(file, png_chunk("tEXt", text));
  OwnedCanvas canvas(image_load_png(blob_from_bytes("chunks.png", file)));
  ASSERT_EQ(canvas->width, 2);
  // 0x401080F0 is alpha 0x40 followed by the unchanged samples 0x10, 0x80 and 0xF0.
  EXPECT_EQ(canvas->pixels[0], 0x401080F0u);
  EXPECT_EQ(canvas->pixels[1], 0x04010203u);
  EXPECT_EQ(canvas->has_alpha, 1);
}

// Returns the process's peak resident size, which the test treats as KiB to match the function
// name and its 64 * 1024 bound.
long peak_memory_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // The peak never falls, so a difference between two readings is growth between them.
  return usage.ru_maxrss;
}

TEST(DecodeTest, ChunkDeclaringGigabytesCostsNoMemory) {
  // A zTXt chunk header claiming 1.9 GB, then the file ends.
  std::vector<uint8_t> file = png_write_picture({1, 1, PNG_COLOR_TYPE_RGB, 8, false, {1, 2, 3}, {}, {}, {}});
  // Keeps the signature and IHDR and drops IDAT and IEND.
  file.resize(static_cast<std::size_t>(png_find_chunk(file, "IHDR") + 12 + 13));
  // The length bytes 74 00 00 00 declare 0x74000000 = 1946157056 bytes, yet only the type and
  // seven data bytes follow.
  file.insert(file.end(), {0x74, 0, 0, 0, 'z', 'T', 'X', 't', 'T', 'i', 't', 'l', 'e', 0, 0});
  const long peak_before = peak_memory_kib();
  testing::internal::CaptureStdout();
  const Canvas canvas = image_load_png(blob_from_bytes("bomb.png", file));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "bomb.png\n");
  EXPECT_EQ(canvas.pixels, nullptr);
  // The loader must fail having grown the peak by less than 64 MiB, rather than allocating the
  // declared length.
  EXPECT_LT(peak_memory_kib() - peak_before, 64 * 1024);
}

struct FailureCase {
  const char* label;
  std::vector<uint8_t> file;
  // The reason is matched as a prefix after "tuk: broken.png: ".
  const char* reason;  // the reason given on standard error, or its start
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.label; }

// Builds an 8 x 8 RGBA file whose samples are (i * 37) & 0xFF, giving a real IDAT and IEND to cut
// or damage.
std::vector<uint8_t> valid_file() {
  PngPicture picture{8, 8, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, {}, {}, {}, {}};
  for (int i = 0; i < 8 * 8 * 4; ++i) {
    picture.samples.push_back(uint16_t((i * 37) & 0xFF));
  }
  return png_write_picture(picture);
}

std::vector<uint8_t> cut_at(std::vector<uint8_t> file, int64_t length) {
  // A length past the end would pad the file with zero bytes instead of cutting it.
  file.resize(static_cast<std::size_t>(length));
  return file;
}

// Flips one bit in the CRC of the named chunk.
std::vector<uint8_t> bad_crc_in(std::vector<uint8_t> file, std::string_view chunk) {
  const int64_t at = png_find_chunk(file, chunk);
  const uint32_t length =
      uint32_t{file[at]} << 24 | uint32_t{file[at + 1]} << 16 | uint32_t{file[at + 2]} << 8 | file[at + 3];
  // The CRC follows the 8-byte length and type plus the data; for IHDR at offset 8 with length 13,
  // that is byte 29.
  file[static_cast<std::size_t>(at + 8 + length)] ^= 0x01;
  return file;
}

std::vector<FailureCase> failure_cases() {
  const std::vector<uint8_t> valid = valid_file();
  const int64_t idat = png_find_chunk(valid, "IDAT");
  const int64_t iend = png_find_chunk(valid, "IEND");
  // A cut at 20 leaves only 4 of IHDR's 13 data bytes after the 16 bytes of signature, length and
  // type. The cut at iend ends the file just before IEND's length field. In 16384 x 4097 each side
  // passes on its own, but their product is over the pixel block limit.
  return {
      {"nothing read (missing or unreadable)", {}, "not found or unreadable"},
      {"not a PNG", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0, 0, 0}, "not a PNG file"},
      {"cut inside the header", cut_at(valid, 20), "unexpected end of file"},
      {"cut inside the pixel data", cut_at(valid, idat + 30), "unexpected end of file"},
      {"cut before the end chunk", cut_at(valid, iend), "unexpected end of file"},
      {"bad CRC in the header", bad_crc_in(valid, "IHDR"), "IHDR: CRC error"},
      {"bad CRC in the pixel data", bad_crc_in(valid, "IDAT"), "IDAT: CRC error"},
      {"zero width", png_header_only(0, 4, 8, PNG_COLOR_TYPE_RGB), "invalid IHDR data (image width is zero"},
      {"width over the limit", png_header_only(16385, 1, 8, PNG_COLOR_TYPE_RGB),
       "invalid IHDR data (image width exceeds user limit"},
      {"height over the limit", png_header_only(1, 16385, 8, PNG_COLOR_TYPE_RGB),
       "invalid IHDR data (image height exceeds user limit"},
      {"pixel block over the limit", png_header_only(16384, 4097, 8, PNG_COLOR_TYPE_RGB),
       "the picture exceeds the pixel block limit"},
      {"huge header", png_header_only(0x7FFFFFFF, 0x7FFFFFFF, 8, PNG_COLOR_TYPE_RGB_ALPHA),
       "invalid IHDR data (image width exceeds"},
  };
}

class FailureTest : public testing::TestWithParam<FailureCase> {
 protected:
  void SetUp() override { clear_recorded_messages(); }
};

// The name on a line of its own on standard output; on standard error one
// line, naming the file, with the reason.
TEST_P(FailureTest, GivesAnEmptyCanvasAndPrintsTheName) {
  const FailureCase& c = GetParam();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const Canvas canvas = image_load_png(blob_from_bytes("broken.png", c.file));
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "broken.png\n");

  EXPECT_EQ(canvas.width, 0);
  EXPECT_EQ(canvas.height, 0);
  EXPECT_EQ(canvas.pixels, nullptr);
  EXPECT_EQ(canvas.has_alpha, 0);
  // The comparison is a prefix check, since some reasons give only the start of libpng's text.
  const std::string line_start = std::string("tuk: broken.png: ") + c.reason;
  EXPECT_EQ(errors.compare(0, line_start.size(), line_start), 0) << errors;
  // Exactly one newline, and it is the last byte, so standard error holds a single line.
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  EXPECT_EQ(errors.back(), '\n');
  EXPECT_TRUE(recorded_messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Files, FailureTest, testing::ValuesIn(failure_cases()),
                         [](const auto& param_info) { return test_name(param_info.param.label); });

}  // namespace
