// The renderer's start values, seen before anything in this process touches them.
#include "render/combine.h"
#include "render/render.h"

#include <gtest/gtest.h>

namespace {

// These are the static start values, which RendererTest::SetUp and sr_init rewrite; the
// framebuffer mode starts at SR_COMBINE_OFF.
TEST(RenderStartValues, AreInPlaceBeforeInit) {
  EXPECT_EQ(sr_triangles, nullptr);
  EXPECT_EQ(sr_triangle_count, 0);
  EXPECT_EQ(sr_texture_count, 0);
  EXPECT_EQ(sr_current_texture0, -1);
  EXPECT_EQ(sr_current_texture1, -1);
  EXPECT_EQ(sr_texture_combine_mode, SR_COMBINE_MODULATE);
  EXPECT_EQ(sr_framebuffer_combine_mode, SR_COMBINE_OFF);
  // All sixteen elements are zero: the start matrix is not the identity.
  for (float element : sr_current_matrix.m) {
    EXPECT_EQ(element, 0.0f);
  }
  EXPECT_EQ(sr_corner_count, 0);
  EXPECT_EQ(sr_corner_colours[0].r, 255);
  EXPECT_EQ(sr_corner_colours[0].g, 255);
  EXPECT_EQ(sr_corner_colours[0].b, 255);
  EXPECT_EQ(sr_corner_colours[1].r, 0);
  EXPECT_EQ(sr_corner_colours[2].b, 0);
  // Every code in the capability range starts disabled, gaps included.
  for (unsigned code = SR_TEXTURE; code <= SR_RESERVED_1018; ++code) {
    EXPECT_EQ(sr_is_enabled(code), 0) << std::hex << code;
  }
  EXPECT_EQ(sr_trace_done, 1);
  // The sort list starts empty.
  EXPECT_EQ(sr_sort_list.count, 0);
}

}  // namespace
