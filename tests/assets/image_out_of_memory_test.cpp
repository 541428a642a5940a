// libpng's structure constructors are replaced here so that one of them can be
// made to fail; every other call goes on to the library.
#include "assets/image.h"
#include "tests/assets/png_writer.h"
#include "tests/support/recorded_messages.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// Selects which libpng constructor returns null; nothing lets every call through to the library.
enum class Failing { nothing, read_struct, header_info, end_info };

Failing failing = Failing::nothing;
// Counts calls to png_create_info_struct since the last reset, so header_info fails the first call
// and end_info the second.
int info_structs_made = 0;

template <typename Function>
Function* next_definition(const char* name) {
  // RTLD_NEXT finds the next definition of the name after this one in lookup order, which is the
  // library's own constructor.
  return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

}  // namespace

png_structp png_create_read_struct(png_const_charp version, png_voidp error_pointer, png_error_ptr error_function,
                                   png_error_ptr warning_function) {
  // The failure is returned before the real constructor is ever looked up or called.
  if (failing == Failing::read_struct) {
    return nullptr;
  }
  // The lookup runs once, on the first call that passes through, and is then reused.
  static auto* const real = next_definition<decltype(png_create_read_struct)>("png_create_read_struct");
  return real(version, error_pointer, error_function, warning_function);
}

png_infop png_create_info_struct(png_const_structrp png) {
  // Every call is counted, including the one that is made to fail.
  ++info_structs_made;
  if ((failing == Failing::header_info && info_structs_made == 1) ||
      (failing == Failing::end_info && info_structs_made == 2)) {
    return nullptr;
  }
  static auto* const real = next_definition<decltype(png_create_info_struct)>("png_create_info_struct");
  return real(png);
}

namespace {

std::vector<uint8_t> small_picture() {
  return png_write_picture({1, 1, PNG_COLOR_TYPE_RGB, 8, false, {1, 2, 3}, {}, {}, {}});
}

const char* structure_name(Failing structure) {
  switch (structure) {
    case Failing::read_struct:
      return "read_struct";
    case Failing::header_info:
      return "header_info";
    case Failing::end_info:
      return "end_info";
    default:
      return "nothing";
  }
}

// Lets googletest print a parameter by its structure name rather than as a raw number.
void PrintTo(Failing structure, std::ostream* out) { *out << structure_name(structure); }

class OutOfMemoryTest : public testing::TestWithParam<Failing> {
 protected:
  void SetUp() override {
    clear_recorded_messages();
    info_structs_made = 0;
  }
  // Restoring nothing here keeps the failure from leaking into later tests that build or load
  // pictures.
  void TearDown() override { failing = Failing::nothing; }
};

TEST_P(OutOfMemoryTest, ShowsTheBoxOnceAndGivesAnEmptyCanvas) {
  // The picture is written before failing is set, because the writer also calls
  // png_create_info_struct through the replacement.
  const std::vector<uint8_t> file = small_picture();
  failing = GetParam();
  // Resets the count that writing the picture just raised to 1, so the load's first info struct
  // counts as 1.
  info_structs_made = 0;

  testing::internal::CaptureStdout();
  const Canvas canvas = image_load_png(blob_from_bytes("snow.png", file));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  EXPECT_EQ(canvas.width, 0);
  EXPECT_EQ(canvas.height, 0);
  EXPECT_EQ(canvas.pixels, nullptr);
  // Exactly one recorded message, so the box is shown once however far the load got.
  ASSERT_EQ(recorded_messages().size(), 1u);
  EXPECT_EQ(recorded_messages()[0].title, " ");
  EXPECT_EQ(recorded_messages()[0].text, "PNG:  Out of Memory");
}

INSTANTIATE_TEST_SUITE_P(Structures, OutOfMemoryTest,
                         testing::Values(Failing::read_struct, Failing::header_info, Failing::end_info),
                         [](const auto& param_info) { return structure_name(param_info.param); });

TEST(OutOfMemoryControlTest, WithNothingFailingThePictureDecodes) {
  clear_recorded_messages();
  OwnedCanvas canvas(image_load_png(blob_from_bytes("snow.png", small_picture())));
  ASSERT_EQ(canvas->width, 1);
  // 0xFF010203 is opaque alpha followed by the sample bytes 1, 2 and 3.
  EXPECT_EQ(canvas->pixels[0], 0xFF010203u);
  EXPECT_TRUE(recorded_messages().empty());
}

}  // namespace
