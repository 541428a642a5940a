/*
 * Checks the renderer's state calls one behaviour at a time, each on a fresh RendererTest: what
 * sr_init sets up and sr_shutdown frees, how capability and param codes are read, how sr_vertex
 * gathers corners three at a time into sr_triangles, and how sr_rotate and texture uploads work.
 * The texture ids, the outline flag and the coordinate scaling are fixed when the third corner
 * arrives. Corners pass through sr_current_matrix into eye space, and that matrix starts all zero,
 * so most tests call sr_load_identity first.
 */
#include "render/combine.h"
#include "render/render.h"
#include "render/screen_buffers.h"
#include "tests/render/render_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace {

using RenderState = RendererTest;

// Gives one triangle with explicit corners at depth 10 under the identity.
void give_triangle() {
  sr_begin();
  sr_vertex(0, 0, 10);
  sr_vertex(1, 0, 10);
  sr_vertex(0, 1, 10);
  sr_end();
}

TEST_F(RenderState, InitSetsProjectionFrustumAndTarget) {
  // The centre sits at half of the 512 x 384 screen.
  EXPECT_EQ(sr_centre_x, 256);
  EXPECT_EQ(sr_centre_y, 192);
  EXPECT_EQ(sr_focal, 256.0f);
  EXPECT_EQ(sr_scale_x, 1.0f);
  EXPECT_EQ(sr_scale_y, 1.0f);
  EXPECT_EQ(sr_target.pixels, screen_canvas.pixels);
  EXPECT_EQ(sr_target.width, 512);
  EXPECT_EQ(sr_target.height, 384);

  // Each side angle comes from the last pixel column or row away from the centre (255 and 191)
  // over the focal length 256, made 0.0001 radians smaller; for the left and right planes that is
  // about 0.7833.
  const float a1 = static_cast<float>(std::atan2(255.0, 256.0) - 0.0001);
  const float a2 = static_cast<float>(std::atan2(191.0, 256.0) - 0.0001);
  struct Plane {
    float x, y, z, d;
  };
  const Plane expected[5] = {{std::cos(a1), 0, std::sin(a1), 0},
                             {-std::cos(a1), 0, std::sin(a1), 0},
                             {0, std::cos(a2), std::sin(a2), 0},
                             {0, -std::cos(a2), std::sin(a2), 0},
                             {0, 0, 1, -10}};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(sr_frustum[i].normal.x, expected[i].x) << i;
    EXPECT_FLOAT_EQ(sr_frustum[i].normal.y, expected[i].y) << i;
    EXPECT_FLOAT_EQ(sr_frustum[i].normal.z, expected[i].z) << i;
    // d is compared exactly: 0 for the four side planes and -10 for the near plane.
    EXPECT_EQ(sr_frustum[i].d, expected[i].d) << i;
  }
}

// The target's depth buffer and row offsets come with the renderer and go with it.
TEST_F(RenderState, InitMakesTheTargetsDepthBufferAndRowOffsets) {
  ASSERT_NE(row_offsets, nullptr);
  for (int i : {0, 1, 200, 383}) {
    // Each entry is the index of the first pixel of its row, row times 512.
    EXPECT_EQ(row_offsets[i], i * 512);
  }
  ASSERT_NE(depth_buffer, nullptr);
  canvas_depth_clear();
  // A cleared depth buffer holds 10000 in every one of the 512 x 384 entries.
  EXPECT_TRUE(std::all_of(depth_buffer, depth_buffer + 512 * 384, [](int32_t d) { return d == 10000; }));
  // TearDown calls sr_shutdown again after this one, on an already emptied renderer.
  sr_shutdown();
  EXPECT_EQ(depth_buffer, nullptr);
  EXPECT_EQ(row_offsets, nullptr);
}

TEST_F(RenderState, ATargetWithoutPixelsGetsNoDepthBufferOrRowOffsets) {
  sr_shutdown();
  canvas_screen_free();
  // Rebuilds the screen without pixels, so sr_init has no target to size either buffer for.
  canvas_screen_init_geometry(0, 384, 384);
  sr_init();
  EXPECT_EQ(depth_buffer, nullptr);
  EXPECT_EQ(row_offsets, nullptr);
}

TEST_F(RenderState, CapabilityCodesOutsideTheTableChangeNothing) {
  // Includes codes inside the range that the table does not hold, such as 0x1006 and 0x100F.
  for (unsigned code : {0x2002u, 0x1000u, 0x1006u, 0x100Fu, 0x1019u, 0u}) {
    sr_enable(code);
  }
  // None of the enables above may show up anywhere in the range, the table's own codes included.
  for (unsigned code = 0x1000; code <= 0x1020; ++code) {
    EXPECT_EQ(sr_is_enabled(code), 0) << std::hex << code;
  }
  // Each table code toggles on its own and reads back exactly 1 or 0.
  for (unsigned code : {SR_TEXTURE, SR_RESERVED_1002, SR_ENVIRONMENT_MAP, SR_ENVIRONMENT_MAP_UNIT1, SR_OUTLINE,
                        SR_RESERVED_1010, SR_RESERVED_1011, SR_RESERVED_1018}) {
    sr_enable(code);
    EXPECT_EQ(sr_is_enabled(code), 1) << std::hex << code;
    sr_disable(code);
    EXPECT_EQ(sr_is_enabled(code), 0) << std::hex << code;
  }
}

TEST_F(RenderState, ParamCodesOtherThanTextureCombineSetTheFramebufferMode) {
  struct Case {
    int code, value;
    int texture_mode, framebuffer_mode;
  };
  const Case cases[] = {
      {SR_FRAMEBUFFER_COMBINE, 7, 0, 7},
      {0x1234, 3, 0, 3},
      {-1, 6, 0, 6},
      {SR_TEXTURE_COMBINE, 2, 2, 6},
  };
  // The cases run in order on shared state: the texture mode stays 0 until its own code, and the
  // framebuffer mode keeps the 6 from the case before.
  for (const Case& c : cases) {
    sr_set_param(c.code, c.value);
    EXPECT_EQ(sr_texture_combine_mode, c.texture_mode) << c.code;
    EXPECT_EQ(sr_framebuffer_combine_mode, c.framebuffer_mode) << c.code;
  }
}

TEST_F(RenderState, TexcoordClampsAndScalesToTheLastTexel) {
  sr_bind_texture(upload_solid_texture(256, 256, 0));
  sr_load_identity();
  // Clamped into 0..1 before storing: -0.5 becomes 0 and 2.0 becomes 1.
  sr_texcoord(-0.5f, 2.0f);
  EXPECT_EQ(sr_corner_texcoords0[0].s, 0.0f);
  EXPECT_EQ(sr_corner_texcoords0[0].t, 1.0f);
  sr_vertex(0, 0, 10);
  sr_texcoord(0.5f, 0.25f);
  sr_vertex(1, 0, 10);
  sr_texcoord(1, 1);
  sr_vertex(0, 1, 10);
  // The third corner completes the triangle without sr_begin or sr_end.
  ASSERT_EQ(sr_triangle_count, 1);
  const auto& c = sr_triangles[0].corners;
  // Scaled by the texture's last texel index, 255: 0.5 gives 127.5, 0.25 gives 63.75 and 1 gives
  // 255.
  EXPECT_EQ(c[0].tex0_u, 0.0f);
  EXPECT_EQ(c[0].tex0_v, 255.0f);
  EXPECT_EQ(c[1].tex0_u, 127.5f);
  EXPECT_EQ(c[1].tex0_v, 63.75f);
  EXPECT_EQ(c[2].tex0_u, 255.0f);
  EXPECT_EQ(c[2].tex0_v, 255.0f);
}

TEST_F(RenderState, CornersTransformIntoEyeSpaceWithColours) {
  sr_load_identity();
  sr_rotate(0, 0, 0);
  sr_translate(1, 2, 3);
  give_triangle();
  ASSERT_EQ(sr_triangle_count, 1);
  const auto& c = sr_triangles[0].corners;
  // x adds the translation while y and z subtract it: corner (0, 0, 10) comes out as (1, -2, 7),
  // and (0, 1, 10) gets y = 1 - 2 = -1.
  EXPECT_EQ(c[0].x, 1.0f);
  EXPECT_EQ(c[0].y, -2.0f);
  EXPECT_EQ(c[0].z, 7.0f);
  EXPECT_EQ(c[1].x, 2.0f);
  EXPECT_EQ(c[2].y, -1.0f);
  EXPECT_EQ(c[0].r, 255.0f);
  EXPECT_EQ(c[1].g, 0.0f);
  // Zero corner normals leave the unit vector along the translation.
  const float length = std::sqrt(14.0f);
  EXPECT_FLOAT_EQ(c[2].nx, 1.0f / length);
  EXPECT_FLOAT_EQ(c[2].ny, -2.0f / length);
  EXPECT_FLOAT_EQ(c[2].nz, -3.0f / length);
}

TEST_F(RenderState, RotateAppliesZThenYThenX) {
  sr_load_identity();
  sr_rotate(90, 0, 90);
  // Built by the same multiplications in z, y, x order; the exact comparison fails if sr_rotate
  // multiplies in any other order or rounds differently.
  Mat4 expected;
  Mat4 step;
  mat4_identity(expected);
  mat4_rotation_z(step, 90);
  mat4_multiply(expected, step);
  mat4_rotation_y(step, 0);
  mat4_multiply(expected, step);
  mat4_rotation_x(step, 90);
  mat4_multiply(expected, step);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(sr_current_matrix[i], expected[i]) << i;
  }
}

TEST_F(RenderState, ZeroAnglesLeaveTheIdentityAndTurnAnyOtherMatrix) {
  sr_load_identity();
  // From the identity, zero angles, -0 among them, must leave the matrix bit for bit the identity.
  sr_rotate(0, -0.0f, 0);
  EXPECT_TRUE(mat4_is_identity(sr_current_matrix));

  // Away from the identity a zero angle still multiplies: a -0 with a
  // negative column stays as the defined sums give it.
  sr_current_matrix = Mat4{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -0.0f, -2, 0, 1}};
  Mat4 expected = sr_current_matrix;
  Mat4 step;
  mat4_rotation_z(step, 0);
  mat4_multiply(expected, step);
  mat4_rotation_y(step, 0);
  mat4_multiply(expected, step);
  mat4_rotation_x(step, 0);
  mat4_multiply(expected, step);
  // expected was built first, so it holds the three multiplications applied to the starting
  // matrix.
  sr_rotate(0, 0, 0);
  for (int i = 0; i < 16; ++i) {
    // Compares bits, so a -0 against a +0 fails here where a float comparison would pass.
    EXPECT_EQ(std::bit_cast<uint32_t>(sr_current_matrix[i]), std::bit_cast<uint32_t>(expected[i])) << i;
  }
}

TEST_F(RenderState, EveryThirdCornerCompletesATriangleAndBeginDiscards) {
  sr_load_identity();
  // Without sr_begin the corners still gather: the first three make a triangle and the fourth
  // stays pending.
  for (int i = 0; i < 4; ++i) {
    sr_vertex(static_cast<float>(i), 0, 10);
  }
  EXPECT_EQ(sr_triangle_count, 1);
  EXPECT_EQ(sr_corner_count, 1);

  sr_begin();  // drops the pending corner
  sr_vertex(7, 0, 10);
  sr_vertex(8, 0, 10);
  EXPECT_EQ(sr_triangle_count, 1);
  sr_begin();  // drops both
  sr_vertex(20, 0, 10);
  sr_vertex(21, 0, 10);
  sr_vertex(22, 0, 10);
  ASSERT_EQ(sr_triangle_count, 2);
  // The dropped corners leave no trace in the next triangle.
  EXPECT_EQ(sr_triangles[1].corners[0].x, 20.0f);
  EXPECT_EQ(sr_triangles[1].corners[2].x, 22.0f);
}

TEST_F(RenderState, CornersReuseTheTexcoordsLastStoredForTheirIndex) {
  sr_bind_texture(upload_solid_texture(256, 256, 0));
  sr_load_identity();
  sr_texcoord(0, 0);
  sr_vertex(0, 0, 10);
  sr_texcoord(1, 0);
  sr_vertex(1, 0, 10);
  sr_texcoord(0, 1);
  sr_vertex(0, 1, 10);
  sr_texcoord(0.5f, 0.5f);  // only corner 0 gets a new coordinate
  sr_vertex(0, 0, 10);
  sr_vertex(1, 0, 10);
  sr_vertex(0, 1, 10);
  ASSERT_EQ(sr_triangle_count, 2);
  const auto& c = sr_triangles[1].corners;
  // Corner 0 gets 0.5 × 255 = 127.5; corner 1 keeps its (1, 0) and corner 2 its (0, 1), both
  // scaled to 255.
  EXPECT_EQ(c[0].tex0_u, 127.5f);
  EXPECT_EQ(c[1].tex0_u, 255.0f);
  EXPECT_EQ(c[2].tex0_v, 255.0f);
}

TEST_F(RenderState, TheThirdCornerFixesTexturesAndOutlineFlag) {
  const int first = upload_solid_texture(4, 4, 0);
  const int second = upload_solid_texture(8, 8, 0);
  sr_load_identity();
  sr_bind_texture(first);
  sr_vertex(0, 0, 10);
  sr_enable(SR_OUTLINE);
  sr_bind_texture(second);
  sr_vertex(1, 0, 10);
  sr_vertex(0, 1, 10);
  sr_disable(SR_OUTLINE);
  ASSERT_EQ(sr_triangle_count, 1);
  // Corner 0 was given under the first texture, yet the triangle records the binding at the third
  // corner; disabling the outline after completion leaves its flag at 1.
  EXPECT_EQ(sr_triangle_texture0[0], second);
  // Unit 1 keeps the -1 from SetUp.
  EXPECT_EQ(sr_triangle_texture1[0], -1);
  EXPECT_EQ(sr_triangle_outline[0], 1);
}

TEST_F(RenderState, EnvironmentMapTakesCoordinatesFromTheNormal) {
  sr_bind_texture(upload_solid_texture(256, 256, 0));
  sr_enable(SR_ENVIRONMENT_MAP);
  sr_load_identity();
  sr_translate(0, 0, -10);  // translation row (0, 0, 10)
  sr_texcoord(1, 1);        // ignored while environment-mapped
  give_triangle();
  ASSERT_EQ(sr_triangle_count, 1);
  for (const RenderVertex& c : sr_triangles[0].corners) {
    EXPECT_EQ(c.nx, 0.0f);
    EXPECT_EQ(c.ny, 0.0f);
    EXPECT_EQ(c.nz, 1.0f);
    // Each coordinate is size × normal × 0.5 + size / 2: 256 × 0 × 0.5 + 128 = 128.
    EXPECT_EQ(c.tex0_u, 128.0f);
    EXPECT_EQ(c.tex0_v, 128.0f);
  }

  // For unit 1 instead, unit 0 goes back to the explicit coordinates.
  sr_enable(SR_ENVIRONMENT_MAP_UNIT1);
  // Set directly, since sr_bind_texture only chooses unit 0.
  sr_current_texture1 = upload_solid_texture(64, 32, 0);
  sr_load_identity();
  sr_translate(-3, 0, -4);  // normal (-0.6, 0, 0.8)
  give_triangle();
  ASSERT_EQ(sr_triangle_count, 2);
  const RenderVertex& c = sr_triangles[1].corners[0];
  // The (1, 1) stored before the first triangle still applies to corner 0, scaled to 255.
  EXPECT_EQ(c.tex0_u, 255.0f);
  // 64 × -0.6 × 0.5 + 32 = 12.8 for u, and 32 × 0 × 0.5 + 16 = 16 for v.
  EXPECT_FLOAT_EQ(c.tex1_u, 64 * -0.6f * 0.5f + 32);
  EXPECT_EQ(c.tex1_v, 16.0f);
}

TEST_F(RenderState, UploadNumbersTexturesAndShutdownEmptiesThem) {
  const std::vector<uint32_t> pixels = {1, 2, 3, 4, 5, 6};
  // Ids count up from 0 in upload order.
  EXPECT_EQ(sr_upload_texture(3, 2, 4, pixels.data()), 0);
  EXPECT_EQ(sr_upload_texture(2, 3, 4, pixels.data()), 1);
  EXPECT_EQ(sr_texture_count, 2);
  const Canvas& first = sr_texture_slots[0].texture.get();
  ASSERT_EQ(first.width, 3);
  ASSERT_EQ(first.height, 2);
  EXPECT_NE(first.pixels, pixels.data());  // the renderer keeps its own copy
  // All six pixels are copied row-major, so index 5 holds the sixth value.
  EXPECT_EQ(first.pixels[5], 6u);
  sr_shutdown();
  EXPECT_EQ(sr_texture_count, 0);
  for (std::size_t id : {0u, 1u}) {
    // After shutdown the slots still exist but each holds an empty texture.
    EXPECT_EQ(sr_texture_slots[id].texture->width, 0);
    EXPECT_EQ(sr_texture_slots[id].texture->height, 0);
  }
}

TEST_F(RenderState, UploadBeyondTheLastSlotReturnsMinusOne) {
  const uint32_t pixel = 0xFF00FF00u;
  for (int i = 0; i < SR_MAX_TEXTURES; ++i) {
    // Ids run 0 to SR_MAX_TEXTURES - 1; the next upload returns -1 and the count stays put.
    ASSERT_EQ(sr_upload_texture(1, 1, 4, &pixel), i);
  }
  EXPECT_EQ(sr_upload_texture(1, 1, 4, &pixel), -1);
  EXPECT_EQ(sr_texture_count, SR_MAX_TEXTURES);
}

TEST_F(RenderState, EmptyUploadsRegisterEmptyTextures) {
  EXPECT_EQ(sr_upload_texture(0, 0, 4, nullptr), 0);
  // A null pixel pointer registers an empty 0 x 0 texture whatever size is given.
  EXPECT_EQ(sr_upload_texture(4, 4, 4, nullptr), 1);
  for (int id : {0, 1}) {
    const Canvas* texture = sr_texture(id);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, 0);
    EXPECT_EQ(texture->height, 0);
    EXPECT_EQ(texture->pixels, nullptr);
  }
  // sr_texture returns null for an unregistered id and for a negative one.
  EXPECT_EQ(sr_texture(2), nullptr);
  EXPECT_EQ(sr_texture(-1), nullptr);
}

TEST_F(RenderState, TrianglesBeyondTheListAreDropped) {
  sr_load_identity();
  for (int i = 0; i < SR_MAX_TRIANGLES + 5; ++i) {
    give_triangle();
  }
  // Triangles beyond the limit still use up their corners, so none is left pending, but none is
  // stored.
  EXPECT_EQ(sr_triangle_count, SR_MAX_TRIANGLES);
  EXPECT_EQ(sr_corner_count, 0);
  // sr_begin_frame empties the list, making room again.
  sr_begin_frame();
  EXPECT_EQ(sr_triangle_count, 0);
  give_triangle();
  EXPECT_EQ(sr_triangle_count, 1);
}

TEST_F(RenderState, AnUnregisteredIdLeavesTheCoordinatesUncomputed) {
  upload_solid_texture(16, 16, 0);
  sr_bind_texture(5);
  sr_load_identity();
  sr_texcoord(1, 1);
  give_triangle();
  ASSERT_EQ(sr_triangle_count, 1);
  // The bound id is stored unchecked; with no texture behind it, there is no size to scale by, so
  // the coordinates stay 0.
  EXPECT_EQ(sr_triangle_texture0[0], 5);
  EXPECT_EQ(sr_triangles[0].corners[0].tex0_u, 0.0f);
}

}  // namespace
