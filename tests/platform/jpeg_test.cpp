/*
 * Checks `jpeg_decode` and the `jpeg_planes` view on pictures from the test encoder. Each chroma
 * layout gives planes at their own sizes and shifts, holding full-range YCbCr, for baseline and
 * progressive coding alike. A picture cut short still decodes, while empty, foreign, oversized or
 * 4:1:1 input is refused with the reason and no planes. A `JpegPicture` can be decoded into again.
 */
#include "platform/jpeg.h"
#include "tests/support/jpeg_encoder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Every pixel is the same colour, whatever the coordinates.
uint32_t flat(int, int) { return 0x3060C0; }

TEST(JpegTest, EachLayoutGivesItsPlanesAtTheirOwnSizes) {
  // An odd size: the last chroma sample covers a single luma column or row.
  struct Case {
    JpegLayout layout;
    int planes, shift_x, shift_y, chroma_width, chroma_height;
  };
  // A half-size axis rounds up: 13 columns give (13 + 1) / 2 = 7 chroma columns, and 11 rows give
  // 6. Grey has no chroma, so its sizes are 0.
  for (const Case& c : {Case{JPEG_420, 3, 1, 1, 7, 6}, Case{JPEG_422, 3, 1, 0, 7, 11}, Case{JPEG_440, 3, 0, 1, 13, 6},
                        Case{JPEG_444, 3, 0, 0, 13, 11}, Case{JPEG_GREY, 1, 0, 0, 0, 0}}) {
    JpegPicture picture;
    std::string error;
    ASSERT_TRUE(jpeg_decode(jpeg_encode({13, 11, c.layout}, flat), picture, &error)) << c.layout.name << ": " << error;
    const FilmPlanes planes = jpeg_planes(picture);
    EXPECT_EQ(picture.planes, c.planes) << c.layout.name;
    EXPECT_EQ(planes.y.width, 13) << c.layout.name;
    EXPECT_EQ(planes.y.height, 11) << c.layout.name;
    EXPECT_EQ(planes.cb.width, c.chroma_width) << c.layout.name;
    EXPECT_EQ(planes.cb.height, c.chroma_height) << c.layout.name;
    EXPECT_EQ(planes.cr.width, c.chroma_width) << c.layout.name;
    // Only the grey picture lacks a Cr plane.
    EXPECT_EQ(planes.cr.data == nullptr, c.planes == 1) << c.layout.name;
    EXPECT_EQ(planes.chroma_shift_x, c.shift_x) << c.layout.name;
    EXPECT_EQ(planes.chroma_shift_y, c.shift_y) << c.layout.name;
    // Rows may be padded, so readers step by stride, not width.
    EXPECT_GE(planes.y.stride, planes.y.width) << c.layout.name;
  }
}

// Every sample of a plane's meaningful part is within `tolerance` of `value`.
void expect_plane_near(const FilmPlane& plane, double value, double tolerance, const std::string& what) {
  for (int y = 0; y < plane.height; ++y) {
    for (int x = 0; x < plane.width; ++x) {
      // Indexing by stride skips any padding at the end of each row.
      ASSERT_NEAR(plane.data[y * plane.stride + x], value, tolerance) << what << " at " << x << "," << y;
    }
  }
}

TEST(JpegTest, PlanesHoldTheColourInFullRangeYCbCr) {
  // 0x3060C0 by the JFIF equations.
  const double r = 0x30, g = 0x60, b = 0xC0;
  // For 0x30, 0x60, 0xC0 this gives Y about 92.6, Cb about 184.1 and Cr about 96.2; the tolerance
  // of 2 allows for JPEG coding loss.
  const double y = 0.299 * r + 0.587 * g + 0.114 * b;
  const double cb = 128 - 0.168736 * r - 0.331264 * g + 0.5 * b;
  const double cr = 128 + 0.5 * r - 0.418688 * g - 0.081312 * b;
  for (const JpegLayout& layout : {JPEG_420, JPEG_422, JPEG_444}) {
    for (const bool progressive : {false, true}) {
      JpegPicture picture;
      JpegEncoding encoding{40, 24, layout};
      encoding.progressive = progressive;
      ASSERT_TRUE(jpeg_decode(jpeg_encode(encoding, flat), picture)) << layout.name;
      const FilmPlanes planes = jpeg_planes(picture);
      const std::string what = std::string(layout.name) + (progressive ? " progressive" : "");
      expect_plane_near(planes.y, y, 2, what + " Y");
      expect_plane_near(planes.cb, cb, 2, what + " Cb");
      expect_plane_near(planes.cr, cr, 2, what + " Cr");
    }
  }
  JpegPicture grey;
  ASSERT_TRUE(jpeg_decode(jpeg_encode({40, 24, JPEG_GREY}, [](int, int) { return 0x5Au; }), grey));
  expect_plane_near(jpeg_planes(grey).y, 0x5A, 1, "grey");
}

TEST(JpegTest, APictureThatEndsEarlyDecodesAsFarAsItGoesAndSaysNothing) {
  // Stripes, so that every block row holds data of its own.
  const std::vector<uint8_t> whole =
      jpeg_encode({64, 64, JPEG_420}, [](int x, int y) { return (x / 4 + y / 4) % 2 ? 0xFFFFFFu : 0x000000u; });
  // Half the bytes, so the entropy data stops partway down the picture.
  const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
  JpegPicture picture;
  testing::internal::CaptureStderr();
  const bool decoded = jpeg_decode(cut, picture);
  // Decoding must stay quiet on standard error even for an incomplete picture.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(decoded);
  const FilmPlanes planes = jpeg_planes(picture);
  EXPECT_EQ(planes.y.width, 64);
  EXPECT_EQ(planes.y.height, 64);
  // The first rows came through: both stripes' levels are there.
  EXPECT_LT(planes.y.data[0], 40);
  // With 4-pixel stripes, pixel 0 is black and pixel 4, in the next stripe, is white.
  EXPECT_GT(planes.y.data[4], 215);
}

TEST(JpegTest, WhatIsNoPictureWeShowIsRefusedWithTheReason) {
  std::vector<uint8_t> huge = jpeg_encode({16, 16, JPEG_420}, flat);
  // The start-of-frame segment's height and width: 0xFFC0, length, precision, then both sides.
  for (std::size_t i = 0; i + 8 < huge.size(); ++i) {
    // The first SOF0 marker is patched, and the loop bound keeps the writes at i + 5 to i + 8
    // inside the buffer.
    if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
      huge[i + 5] = huge[i + 7] = 0x27;  // 10000 and more each way
      huge[i + 6] = huge[i + 8] = 0x10;
      break;
    }
  }
  // 300 bytes of 0x5A, so the expected message quotes the first two bytes.
  const std::vector<uint8_t> garbage(300, 0x5A);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string error;
  };
  for (const Case& c :
       {Case{"empty", {}, "an empty picture"}, Case{"not a JPEG", garbage, "Not a JPEG file: starts with 0x5a 0x5a"},
        Case{"too large", huge, "picture larger than 8192 pixels each way"},
        Case{"4:1:1", jpeg_encode({32, 16, JPEG_411}, flat), "chroma sampled other than full or half size each way"}}) {
    JpegPicture picture;
    std::string error;
    // Refusals are reported only through the error string, never on standard error.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(jpeg_decode(c.bytes, picture, &error)) << c.name;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    // A refused picture holds no planes.
    EXPECT_EQ(picture.planes, 0) << c.name;
  }
}

TEST(JpegTest, DecodingAgainGivesTheNewPicturesPlanes) {
  JpegPicture picture;
  ASSERT_TRUE(jpeg_decode(jpeg_encode({64, 48, JPEG_420}, flat), picture));
  // A second decode into the same object, at another size and layout, must replace the first
  // picture's planes and sizes.
  ASSERT_TRUE(jpeg_decode(jpeg_encode({16, 16, JPEG_444}, [](int, int) { return 0xFFFFFFu; }), picture));
  const FilmPlanes planes = jpeg_planes(picture);
  EXPECT_EQ(planes.y.width, 16);
  EXPECT_EQ(planes.cb.width, 16);
  expect_plane_near(planes.y, 255, 1, "white Y");
  // White in full range is Y 255 with neutral chroma at 128.
  expect_plane_near(planes.cb, 128, 1, "white Cb");
}

}  // namespace
