/*
 * Tests the renderer's flush stage. The helpers turn screen points into eye-space triangles, which
 * go through back-face and off-screen culling, a quantised depth key, a stable far-to-near sort in
 * `sr_sort_list`, clipping against the `sr_frustum` planes, and fan rasterisation into the 512×384
 * `screen_canvas`. The `Flush` fixture turns on texturing, loads the identity matrix and begins a
 * frame before each test. Tests read back the sort records, `sr_triangles`, the screen pixels, and
 * `dump.txt`, which the flush writes once after `sr_arm_frame_trace`.
 */
#include "render/combine.h"
#include "render/flush.h"
#include "render/raster.h"
#include "render/render.h"
#include "tests/render/render_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

// Runs a test in a fresh directory of its own, so that the "dump.txt" of
// tests running side by side do not meet.
class ScopedWorkingDirectory {
 public:
  // The previous directory is captured before anything changes, so the destructor can return to
  // it.
  ScopedWorkingDirectory() : previous_(std::filesystem::current_path()) {
    // `mkdtemp` replaces the trailing XXXXXX in place, so it needs the string's writable buffer.
    std::string pattern = (std::filesystem::temp_directory_path() / "tuk_render_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("no temporary directory");
    }
    directory_ = pattern;
    // Changing the working directory is what makes the flush's relative `dump.txt` land in the new
    // directory.
    std::filesystem::current_path(directory_);
  }
  ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
  ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;
  // Leaves the directory before removing it and everything in it, including any `dump.txt`.
  ~ScopedWorkingDirectory() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(directory_);
  }

 private:
  std::filesystem::path previous_;
  std::filesystem::path directory_;
};

// If `dump.txt` does not exist, nothing is copied and the result is an empty string.
std::string read_dump() {
  std::ifstream dump("dump.txt");
  std::stringstream text;
  text << dump.rdbuf();
  return text.str();
}

struct ScreenPoint {
  float sx, sy;
};

// Gives a triangle whose corners project to the screen points at this depth
// (under the identity matrix).
void give_screen_triangle(ScreenPoint a, ScreenPoint b, ScreenPoint c, float depth) {
  sr_begin();
  for (const ScreenPoint p : {a, b, c}) {
    // Inverts the projection sx = 256 + 256·x / z, sy = 192 + 256·y / z. For example, (356, 192)
    // at depth 256 gives eye x = 100 and y = 0.
    sr_vertex((p.sx - 256) * depth / 256, (p.sy - 192) * depth / 256, depth);
  }
  sr_end();
}

class Flush : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    sr_enable(SR_TEXTURE);
    sr_load_identity();
    // Every test starts with an empty triangle list.
    sr_begin_frame();
  }
  // Row-major with rows 512 pixels wide.
  static uint32_t screen(int32_t x, int32_t y) { return screen_canvas.pixels[y * 512 + x]; }
  // Scans in row order, so the first entry is the topmost, leftmost changed pixel and the last is
  // the bottommost, rightmost.
  static std::vector<std::pair<int32_t, int32_t>> changed_on_screen(uint32_t fill) {
    std::vector<std::pair<int32_t, int32_t>> result;
    for (int32_t y = 0; y < 384; ++y) {
      for (int32_t x = 0; x < 512; ++x) {
        if (screen(x, y) != fill) {
          result.emplace_back(x, y);
        }
      }
    }
    return result;
  }
};

TEST(FlushCulling, CrossProductSignDecidesFacing) {
  struct Case {
    ScreenPoint a, b, c;
    bool back_facing;
  };
  const Case cases[] = {
      {{100, 100}, {200, 100}, {100, 200}, false},  // cross = 10000
      {{100, 100}, {100, 200}, {200, 100}, true},   // cross = -10000
      {{100, 100}, {150, 150}, {200, 200}, false},  // degenerate: cross = 0
  };
  for (const Case& c : cases) {
    RenderTriangle t = screen_triangle({c.a.sx, c.a.sy}, {c.b.sx, c.b.sy}, {c.c.sx, c.c.sy});
    // Only a negative cross product counts as back-facing; the degenerate zero case is kept.
    EXPECT_EQ(sr_is_back_facing(t), c.back_facing);
  }
}

TEST(FlushDepthKey, QuantisesTheAverageDepth) {
  struct Case {
    float z0, z1, z2;
    uint32_t key;
  };
  const Case cases[] = {
      {10, 10, 10, 33150}, {0, 0, 0, 32500},       {600, 600, 600, 5964},  // past depth 508 the key wraps
      {1, 2, 3, 32630},    {508, 508, 508, 65520},
  };
  // The cases fit key = (32500 + 65 × average z) mod 65536. An average of 2 gives 32630, 508 gives
  // 65520, and 600 gives 71500 − 65536 = 5964.
  for (const Case& c : cases) {
    RenderTriangle t;
    t.corners[0].z = c.z0;
    t.corners[1].z = c.z1;
    t.corners[2].z = c.z2;
    EXPECT_EQ(sr_depth_key(t), c.key) << c.z0 << " " << c.z1 << " " << c.z2;
  }
}

TEST_F(Flush, FirstPassKeepsFacingTrianglesInFrontWithACornerOnScreen) {
  struct Case {
    const char* what;
    std::array<ScreenPoint, 3> corners;
    float depth;
    int kept;
  };
  const Case cases[] = {
      {"clockwise on screen", {{{100, 100}, {200, 100}, {100, 200}}}, 10, 1},
      {"counter-clockwise", {{{100, 100}, {100, 200}, {200, 100}}}, 10, 0},
      {"covering the screen, every corner off it", {{{-100, -100}, {1000, -100}, {-100, 1000}}}, 10, 0},
      {"only corner (511, 383) on screen", {{{511, 383}, {700, 383}, {700, 600}}}, 256, 1},
      {"only corner (512, 383) close to it", {{{512, 383}, {700, 383}, {700, 600}}}, 256, 0},
  };
  for (const Case& c : cases) {
    sr_begin_frame();
    give_screen_triangle(c.corners[0], c.corners[1], c.corners[2], c.depth);
    sr_flush();
    EXPECT_EQ(sr_sort_list.count, c.kept) << c.what;
  }
}

TEST_F(Flush, CornersBehindTheEyeDropTheTriangleButDepthZeroGoesOn) {
  struct Case {
    float eye_depth;
    int kept;
  };
  // Only a negative depth drops the triangle; a corner exactly at depth 0 is still kept.
  for (const Case c : {Case{-0.001f, 0}, Case{0.0f, 1}}) {
    sr_begin_frame();
    sr_begin();
    sr_vertex(0, 0, c.eye_depth);  // projects to (256, 192) either way
    // The other two corners project to (200, 150) and (300, 150) at depth 10.
    sr_vertex((200 - 256) * 10.0f / 256, (150 - 192) * 10.0f / 256, 10);
    sr_vertex((300 - 256) * 10.0f / 256, (150 - 192) * 10.0f / 256, 10);
    sr_flush();
    EXPECT_EQ(sr_sort_list.count, c.kept) << c.eye_depth;
  }
}

TEST_F(Flush, SortIsStableAndDescending) {
  // Expected order: the two 65535 keys (1 then 5), 33150 (6), 32500 (4), the three 5 keys in given
  // order (0, 2, 7), and finally 0 (3).
  const uint32_t keys[] = {5, 65535, 5, 0, 32500, 65535, 33150, 5};
  SortList& list = sr_sort_list;
  list.count = 0;
  for (uint32_t key : keys) {
    // The record's index is its given position, so the sorted order can be read back directly.
    list.records[list.count] = {key, list.count, 0, 0};
    ++list.count;
  }
  sr_sort_by_depth(list);
  const int32_t expected_order[] = {1, 5, 6, 4, 0, 2, 7, 3};
  for (int i = 0; i < list.count; ++i) {
    EXPECT_EQ(list.records[i].triangle_index, expected_order[i]) << i;
  }
}

TEST_F(Flush, RecordsCarryKeyTextureAndOutline) {
  const int id = upload_solid_texture(8, 8, 0xFF00FF00);
  sr_bind_texture(id);
  sr_enable(SR_OUTLINE);
  give_screen_triangle({100, 100}, {200, 100}, {100, 200}, 10);
  // The outline flag is taken when the triangle is given, not at flush time.
  sr_disable(SR_OUTLINE);
  give_screen_triangle({300, 100}, {400, 100}, {300, 200}, 10);
  sr_flush();
  ASSERT_EQ(sr_sort_list.count, 2);
  // Both triangles have key 33150, the key for depth 10, so the stable sort keeps the outlined one
  // first.
  EXPECT_EQ(sr_sort_list.records[0].sort_key, 33150u);
  EXPECT_EQ(sr_sort_list.records[0].texture_id, id);
  EXPECT_EQ(sr_sort_list.records[0].outline_flag, 1);
  EXPECT_EQ(sr_sort_list.records[1].outline_flag, 0);

  // A second flush rebuilds the records from the kept triangles using the current state, so with
  // texturing off the texture becomes −1.
  sr_disable(SR_TEXTURE);
  sr_flush();
  EXPECT_EQ(sr_sort_list.records[0].texture_id, -1);
}

// Without a depth buffer, order is everything: far to near, given order on
// equal keys, and keys that wrap past depth 508 come last.
TEST_F(Flush, PaintsFarToNear) {
  const int red = upload_solid_texture(8, 8, 0xFFFF0000);
  const int green = upload_solid_texture(8, 8, 0xFF00FF00);
  const int blue = upload_solid_texture(8, 8, 0xFF0000FF);
  // Scaling eye x and y by the depth keeps the footprint on screen the same at every depth, so all
  // the triangles overlap at (120, 120).
  const auto overlapping = [](int id, float depth) {
    sr_bind_texture(id);
    give_screen_triangle({100, 100}, {200, 100}, {100, 200}, depth);
  };
  struct Case {
    const char* what;
    std::vector<std::pair<int, float>> given;
    int on_top;
  };
  const Case cases[] = {
      {"near given first", {{red, 10}, {green, 20}}, red},
      {"near given last", {{green, 20}, {red, 10}}, red},
      {"equal keys: the later one", {{red, 10}, {green, 10}}, green},
      {"equal keys, swapped", {{green, 10}, {red, 10}}, red},
      {"depth 600 wraps to a small key", {{blue, 600}, {red, 10}, {green, 20}}, blue},
  };
  for (const Case& c : cases) {
    sr_begin_frame();
    for (const auto& [id, depth] : c.given) {
      overlapping(id, depth);
    }
    sr_flush();
    EXPECT_EQ(screen(120, 120), sr_texture(c.on_top)->pixels[0]) << c.what;
  }
}

// Clipping against the tilted side planes leaves corners about 0.05 pixel
// inside the screen, which pass the strict bounds test.
TEST_F(Flush, SidePlanesCutAtTheScreenBorders) {
  struct Case {
    const char* side;
    std::size_t plane;
    std::array<ScreenPoint, 3> corners;
    bool across;  // whether the cut runs across (sx) or down (sy)
    float at;
  };
  const Case cases[] = {
      {"left", 0, {{{100, 100}, {-300, 150}, {100, 200}}}, true, 1.051f},
      {"right", 1, {{{400, 100}, {700, 150}, {400, 200}}}, true, 510.949f},
      {"top", 2, {{{100, 100}, {150, -300}, {200, 100}}}, false, 1.040f},
      {"bottom", 3, {{{100, 300}, {150, 600}, {200, 300}}}, false, 382.960f},
  };
  for (const Case& c : cases) {
    sr_begin_frame();
    give_screen_triangle(c.corners[0], c.corners[1], c.corners[2], 10);
    std::array<RenderVertex, SR_MAX_CLIP_CORNERS> out;
    int count = 0;
    // Clips against one side plane only, on the triangle kept in `sr_triangles[0]`.
    sr_clip_polygon(sr_frustum[c.plane], sr_triangles[0].corners.data(), 3, out.data(), count);
    // One corner beyond one plane turns the triangle into a quadrilateral with two new corners on
    // the cut.
    ASSERT_EQ(count, 4) << c.side;
    int cut_corners = 0;
    for (int k = 0; k < count; ++k) {
      sr_project_vertex(out[static_cast<std::size_t>(k)]);
      const float position = c.across ? out[static_cast<std::size_t>(k)].sx : out[static_cast<std::size_t>(k)].sy;
      // The tolerance is wider than the three decimals given for each cut position.
      if (std::abs(position - c.at) < 0.002f) {
        ++cut_corners;
      }
    }
    EXPECT_EQ(cut_corners, 2) << c.side;
  }
}

// The right-hand cut lies at about 510.949, so column 510 is the last one filled and column 511
// stays untouched.
TEST_F(Flush, ATriangleAcrossTheRightEdgeIsClippedAndDrawnUpToColumn510) {
  const uint32_t colour = 0xFF336699;
  sr_bind_texture(upload_solid_texture(16, 16, colour));
  give_screen_triangle({400, 100}, {700, 150}, {400, 200}, 10);
  sr_flush();
  int32_t rightmost = 0;
  for (const auto& [x, y] : changed_on_screen(0)) {
    rightmost = std::max(rightmost, x);
    // Every changed pixel has the texture colour, so the clipped polygon is filled and nothing
    // else is drawn.
    EXPECT_EQ(screen(x, y), colour);
  }
  EXPECT_EQ(rightmost, 510);
}

TEST(FlushClipping, OnePlaneKeepsTheInsideAndTheWinding) {
  ClipPlane plane;
  // The other fields keep their defaults; as the checks below show, each corner's distance here
  // equals its x.
  plane.normal.x = 1;  // inside: x >= 0
  RenderVertex in[3];
  const float xs[3] = {-1, 1, 1};
  const float ys[3] = {0, -1, 1};
  for (int k = 0; k < 3; ++k) {
    in[k].x = xs[k];
    in[k].y = ys[k];
    in[k].z = 5;
    in[k].tex0_u = 100.0f * static_cast<float>(k);
    in[k].tex1_v = 10.0f;
    in[k].nx = 0.5f;
  }
  RenderVertex out[5];
  int count = 0;
  sr_clip_polygon(plane, in, 3, out, count);
  ASSERT_EQ(count, 4);
  // The clipper writes each corner's signed distance back into the input corners.
  EXPECT_EQ(in[0].clip_distance, -1.0f);
  EXPECT_EQ(in[1].clip_distance, 1.0f);
  struct Corner {
    float x, y, tex0_u;
  };
  // The edge from (−1, 0) to (1, −1) crosses x = 0 halfway, giving y = −0.5 and u = 50. The edge
  // back from (1, 1) to (−1, 0) gives y = 0.5 and u = 100. The corners keep their input order
  // around the polygon.
  const Corner expected[4] = {{0, -0.5f, 50}, {1, -1, 100}, {1, 1, 200}, {0, 0.5f, 100}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(out[k].x, expected[k].x) << k;
    EXPECT_EQ(out[k].y, expected[k].y) << k;
    EXPECT_EQ(out[k].z, 5.0f) << k;
    EXPECT_EQ(out[k].tex0_u, expected[k].tex0_u) << k;
    EXPECT_EQ(out[k].tex1_v, 10.0f) << k;
  }
  EXPECT_EQ(out[0].nx, 0.0f);  // a crossing carries positions and texture coordinates only

  // A corner on the plane counts as inside; an empty polygon stays empty.
  in[0].x = 0;
  // With corner 0 at distance 0, no crossing is made and all three corners pass.
  sr_clip_polygon(plane, in, 3, out, count);
  EXPECT_EQ(count, 3);
  sr_clip_polygon(plane, in, 0, out, count);
  EXPECT_EQ(count, 0);
}

// Clips a triangle through the five planes in the flush's order, projected.
std::vector<RenderVertex> clip_like_the_flush(const RenderTriangle& triangle) {
  // Two buffers are used in turn: each pass reads `in` and writes `out`, then the pointers swap so
  // `in` always holds the latest polygon.
  std::array<RenderVertex, SR_MAX_CLIP_CORNERS> a;
  std::array<RenderVertex, SR_MAX_CLIP_CORNERS> b;
  std::copy(triangle.corners.begin(), triangle.corners.end(), a.begin());
  RenderVertex* in = a.data();
  RenderVertex* out = b.data();
  int count = 3;
  // Plane 4 is clipped first and the left plane last, the order the flush uses.
  for (std::size_t plane : {4u, 1u, 2u, 3u, 0u}) {
    int clipped = 0;
    sr_clip_polygon(sr_frustum[plane], in, count, out, clipped);
    count = clipped;
    std::swap(in, out);
  }
  // After the final swap, `in` points at the last pass's output.
  std::vector<RenderVertex> polygon(in, in + count);
  for (RenderVertex& v : polygon) {
    sr_project_vertex(v);
  }
  return polygon;
}

// Truncates the mean of the projected corners to a pixel inside that fan triangle, where the fill
// can be checked.
std::pair<int32_t, int32_t> centroid(const RenderVertex& a, const RenderVertex& b, const RenderVertex& c) {
  return {static_cast<int32_t>((a.sx + b.sx + c.sx) / 3), static_cast<int32_t>((a.sy + b.sy + c.sy) / 3)};
}

// One corner at (50, 50) near the top-left, the others far beyond: the edges
// leave through the top and the left, and the screen's other corners lie
// inside. Six clipped corners make four fan triangles.
TEST_F(Flush, SixClippedCornersMakeFourFanTrianglesAndATrace) {
  sr_bind_texture(upload_solid_texture(16, 16, 0xFFFFFFFF));
  give_screen_triangle({50, 50}, {5900, -4600}, {-4600, 5900}, 10);
  const std::vector<RenderVertex> polygon = clip_like_the_flush(sr_triangles[0]);
  ASSERT_EQ(polygon.size(), 6u);

  // Created after the clipping above and kept until the dump has been read, so the trace is
  // written into the scratch directory.
  const ScopedWorkingDirectory scratch;
  sr_arm_frame_trace();
  EXPECT_EQ(sr_trace_done, 0);
  sr_flush();
  EXPECT_EQ(sr_trace_done, 1);
  std::stringstream text(read_dump());
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) {
    lines.push_back(line);
  }
  // Three header lines, the three input corners, twelve output lines for four fan triangles of
  // three corners each, and one closing blank line.
  ASSERT_EQ(lines.size(), 3u + 3u + 12u + 1u);
  EXPECT_EQ(lines[0], "Numrows: 1");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "");
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(lines[3 + k].rfind("IN  --   PIREROW: 0  x: ", 0), 0u) << lines[3 + k];
  }
  for (std::size_t k = 0; k < 12; ++k) {
    // The polcount field is the fan triangle's number, k / 3.
    const std::string prefix = "OUT  --   polcount " + std::to_string(k / 3) + "  x: ";
    EXPECT_EQ(lines[6 + k].rfind(prefix, 0), 0u) << lines[6 + k];
  }
  EXPECT_EQ(lines[18], "");
  // Removed so that the check at the end can only find a file written by a later flush.
  std::filesystem::remove("dump.txt");

  for (int f = 0; f < 4; ++f) {
    const auto [x, y] =
        centroid(polygon[0], polygon[static_cast<std::size_t>(f + 1)], polygon[static_cast<std::size_t>(f + 2)]);
    EXPECT_EQ(screen(x, y), 0xFFFFFFFFu) << "fan triangle " << f;
  }
  // (3, 3) lies beyond the corner at (50, 50), outside the triangle, so it stays unfilled.
  EXPECT_EQ(screen(3, 3), 0u);

  // The trace was one-shot.
  sr_flush();
  EXPECT_FALSE(std::ifstream("dump.txt").is_open());
}

TEST_F(Flush, TheTraceListsCornersBeforeAndAfterClipping) {
  // At depth 256, eye x and y equal pixel offsets from (256, 192), so the trace shows x 100 beside
  // sx 356 and y 100 beside sy 292.
  give_screen_triangle({256, 192}, {356, 192}, {256, 292}, 256);
  const ScopedWorkingDirectory scratch;
  sr_arm_frame_trace();
  sr_flush();
  // Nothing needs clipping, so the single fan triangle, polcount 0, repeats the input corners.
  EXPECT_EQ(read_dump(),
            "Numrows: 1\n\n\n"
            "IN  --   PIREROW: 0  x: 0.000000    y: 0.000000   z: 256.000000    sx: 256.000000   sy: 192.000000\n"
            "IN  --   PIREROW: 0  x: 100.000000    y: 0.000000   z: 256.000000    sx: 356.000000   sy: 192.000000\n"
            "IN  --   PIREROW: 0  x: 0.000000    y: 100.000000   z: 256.000000    sx: 256.000000   sy: 292.000000\n"
            "OUT  --   polcount 0  x: 0.000000    y: 0.000000   z: 256.000000    sx: 256.000000   sy: 192.000000\n"
            "OUT  --   polcount 0  x: 100.000000    y: 0.000000   z: 256.000000    sx: 356.000000   sy: 192.000000\n"
            "OUT  --   polcount 0  x: 0.000000    y: 100.000000   z: 256.000000    sx: 256.000000   sy: 292.000000\n"
            "\n");
}

// The edge from the far corners cuts the bottom-right corner of the screen as
// well: seven corners, of which the fan draws only the first six.
TEST_F(Flush, CornersPastTheSixthAreNotDrawn) {
  sr_bind_texture(upload_solid_texture(16, 16, 0xFFFFFFFF));
  // These far corners place the far edge so that it also cuts across the screen's bottom-right
  // corner, adding a seventh corner.
  give_screen_triangle({50, 50}, {3462.5f, -2662.5f}, {-2662.5f, 3462.5f}, 10);
  const std::vector<RenderVertex> polygon = clip_like_the_flush(sr_triangles[0]);
  ASSERT_EQ(polygon.size(), 7u);
  sr_flush();
  for (std::size_t f = 0; f < 5; ++f) {
    const auto [x, y] = centroid(polygon[0], polygon[f + 1], polygon[f + 2]);
    // Fan triangles 0 to 3 are filled; triangle 4, using corners 0, 5 and 6, would need the
    // seventh corner and stays empty.
    EXPECT_EQ(screen(x, y), f < 4 ? 0xFFFFFFFFu : 0u) << "fan triangle " << f;
  }
}

TEST_F(Flush, WithoutTexturingOnlyOutlinesAreDrawn) {
  sr_bind_texture(upload_solid_texture(16, 16, 0xFF0000FF));
  sr_enable(SR_OUTLINE);
  give_screen_triangle({100, 100}, {200, 100}, {100, 200}, 10);
  sr_disable(SR_OUTLINE);
  sr_disable(SR_TEXTURE);
  sr_flush();
  const auto changed = changed_on_screen(0);
  // The three edges run about 100, 100 and 141 pixels, so a drawn outline changes well over 250
  // pixels.
  EXPECT_GT(changed.size(), 250u);
  for (const auto& [x, y] : changed) {
    EXPECT_EQ(screen(x, y), 0xFFFFFFFFu);
  }
  // The interior stays empty because there is no fill without texturing.
  EXPECT_EQ(screen(120, 120), 0u);
  EXPECT_EQ(screen(100, 100), 0xFFFFFFFFu);

  sr_enable(SR_TEXTURE);  // now filled, and outlined again over the fill
  sr_flush();
  EXPECT_EQ(screen(120, 120), 0xFF0000FFu);
  // (150, 100) lies on the top edge, where the white outline is drawn over the blue fill.
  EXPECT_EQ(screen(150, 100), 0xFFFFFFFFu);
}

TEST_F(Flush, TrianglesWithoutAUsableTextureAreNotFilled) {
  const int solid = upload_solid_texture(16, 16, 0xFF00FF00);
  // A zero-sized texture gets an id but has no texels to sample.
  const int empty = sr_upload_texture(0, 0, 4, nullptr);
  struct Case {
    const char* what;
    int texture0, texture1;
  };
  // clang-format off
  const Case cases[] = {
      {"none bound", -1, -1},       {"id never registered", 7, -1},        {"negative id", -5, -1},
      {"empty texture", empty, -1}, {"unit 1 names no texture", solid, 9}, {"unit 1 empty", solid, empty},
  };
  // clang-format on
  for (const Case& c : cases) {
    sr_begin_frame();
    sr_bind_texture(c.texture0);
    // The second texture unit is set directly; it is reset to −1 after the loop so no unit-1
    // texture remains for the tests that follow.
    sr_current_texture1 = c.texture1;
    give_screen_triangle({100, 100}, {200, 100}, {100, 200}, 10);
    sr_flush();
    // The triangle is still recorded; only the fill is skipped.
    EXPECT_EQ(sr_sort_list.count, 1) << c.what;
    EXPECT_TRUE(changed_on_screen(0).empty()) << c.what;
  }
  sr_current_texture1 = -1;
}

TEST_F(Flush, TwoTexturesGoToTheDualRasteriser) {
  sr_bind_texture(upload_solid_texture(16, 16, 0xFF808080));
  sr_current_texture1 = upload_solid_texture(16, 16, 0xFFFFFFFF);
  give_screen_triangle({100, 100}, {200, 100}, {100, 200}, 10);
  sr_flush();
  sr_current_texture1 = -1;
  // Modulating 0x80 by white gives (128·255) >> 8 = 127 = 0x7F per colour, and alpha 255 gives 254
  // = 0xFE.
  EXPECT_EQ(screen(120, 120), 0xFE7F7F7Fu);  // modulated by white
}

TEST_F(Flush, ASecondFlushDrawsTheListAgain) {
  // With the texel's alpha at 0, alpha-add just darkens each channel by one step per pass: 0x80
  // becomes 0x7F and then 0x7E, and alpha 0xFF becomes 0xFE and then 0xFD.
  sr_bind_texture(upload_solid_texture(16, 16, 0x00000000));
  canvas_fill(screen_canvas, 0xFF808080);
  sr_set_param(SR_FRAMEBUFFER_COMBINE, SR_COMBINE_ALPHA_ADD);
  give_screen_triangle({100, 100}, {200, 100}, {100, 200}, 10);
  sr_flush();
  EXPECT_EQ(screen(120, 120), 0xFE7F7F7Fu);
  sr_flush();
  EXPECT_EQ(screen(120, 120), 0xFD7E7E7Eu);
  // Flushing does not empty the triangle list; `sr_begin_frame` does, so the third flush draws
  // nothing and the pixel keeps its value.
  EXPECT_EQ(sr_triangle_count, 1);
  sr_begin_frame();
  sr_flush();
  EXPECT_EQ(screen(120, 120), 0xFD7E7E7Eu);
}

// Corners that are not numbers or are huge never draw outside the target.
TEST_F(Flush, BrokenCornersStayInsideTheTarget) {
  // Guard blocks filled with a sentinel sit on both sides of the target, so any write outside the
  // 512×384 area changes a guard word.
  constexpr std::size_t GUARD = 4096;
  constexpr uint32_t SENTINEL = 0x5A5A5A5A;
  std::vector<uint32_t> block(GUARD + 512 * 384 + GUARD, SENTINEL);
  sr_target = {512, 384, block.data() + GUARD, 0};
  sr_bind_texture(upload_solid_texture(256, 256, 0x80FFFFFF));
  sr_set_param(SR_FRAMEBUFFER_COMBINE, SR_COMBINE_ALPHA_ADD);
  sr_enable(SR_OUTLINE);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float huge = 3e38f;

  // Under the zero matrix every corner maps to the eye position.
  sr_current_matrix = Mat4{};  // the zero matrix: every corner at the eye
  give_screen_triangle({100, 100}, {200, 100}, {100, 200}, 10);
  sr_load_identity();
  // Each value replaces one coordinate of one corner in turn: 8 values × 3 corners × 3 axes gives
  // 72 triangles.
  const float values[] = {nan, inf, -inf, huge, -huge, 1e9f, -1e9f, 1e-30f};
  for (float bad : values) {
    for (int corner = 0; corner < 3; ++corner) {
      for (int axis = 0; axis < 3; ++axis) {
        sr_begin();
        for (int k = 0; k < 3; ++k) {
          // Unchanged corners are (0, 0, 5), (2, 0, 5) and (0, 2, 5).
          float p[3] = {static_cast<float>(k == 1) * 2, static_cast<float>(k == 2) * 2, 5};
          if (k == corner) {
            p[axis] = bad;
          }
          sr_vertex(p[0], p[1], p[2]);
        }
      }
    }
  }
  sr_translate(huge, huge, -huge);
  // 3e38 + 3e38 exceeds the largest float (about 3.4e38), so the translation becomes infinite.
  sr_translate(huge, huge, -huge);  // overflows to infinity
  give_screen_triangle({100, 100}, {200, 100}, {100, 200}, 10);
  sr_flush();
  // Checks each guard from its outer end inward, stopping at the first changed word.
  for (std::size_t k = 0; k < GUARD; ++k) {
    ASSERT_EQ(block[k], SENTINEL) << k;
    ASSERT_EQ(block[block.size() - 1 - k], SENTINEL) << k;
  }
}

// One flake of the snowfall: a square of half size 0.2 at (-5, 0), drawn at
// depth 8, sits at eye depth 9 and covers 256/9 pixels per unit around
// (256 + 256 x -5 / 9, 192): columns 109..119 and rows 187..197, each once.
TEST_F(Flush, ASnowflakeLandsWhereTheProjectionSays) {
  // Each texel has alpha 0x80 and a grey level from 0x40 to 0x7F, so each pixel can be matched
  // against the 64 possible texels below.
  const std::vector<uint32_t> pixels = texture_pixels(256, 256, [](int32_t c, int32_t r) {
    return 0x80000000u | (0x40u + static_cast<uint32_t>((c ^ r) & 0x3F)) * 0x010101u;
  });
  const uint32_t background = 0xFF204060;
  canvas_fill(screen_canvas, background);
  const int snow = sr_upload_texture(256, 256, 4, pixels.data());

  const float x = -5;
  const float y = 0;
  const float s = 0.2f;
  const float depth = 8;
  sr_disable(SR_ENVIRONMENT_MAP);
  sr_set_param(SR_FRAMEBUFFER_COMBINE, SR_COMBINE_ALPHA_ADD);
  sr_begin_frame();
  sr_bind_texture(snow);
  sr_load_identity();
  sr_rotate(0, 0, 0);
  sr_translate(x, y, 0 - depth);
  sr_begin();
  sr_texcoord(0, 1);
  sr_vertex(-s, -s, 1);
  sr_texcoord(1, 1);
  sr_vertex(s, -s, 1);
  sr_texcoord(1, 0);
  sr_vertex(s, s, 1);
  sr_end();
  sr_begin();
  sr_texcoord(1, 0);
  sr_vertex(s, s, 1);
  sr_texcoord(0, 0);
  sr_vertex(-s, s, 1);
  sr_texcoord(0, 1);
  sr_vertex(-s, -s, 1);
  sr_end();
  sr_flush();
  // Turns the combine mode off again once the flake is drawn.
  sr_set_param(SR_FRAMEBUFFER_COMBINE, SR_COMBINE_OFF);

  ASSERT_EQ(sr_sort_list.count, 2);
  EXPECT_EQ(sr_triangles[0].corners[0].z, 9.0f);
  EXPECT_FLOAT_EQ(sr_triangles[0].corners[0].sx, 256 + 256 * (x - s) / 9);
  EXPECT_FLOAT_EQ(sr_triangles[0].corners[0].sy, 192 + 256 * (-s - y) / 9);

  const auto changed = changed_on_screen(background);
  // 11 columns by 11 rows gives 121 pixels.
  ASSERT_EQ(changed.size(), 121u);
  EXPECT_EQ(changed.front(), std::make_pair(109, 187));
  EXPECT_EQ(changed.back(), std::make_pair(119, 197));
  std::set<uint32_t> seen;
  for (const auto& [px, py] : changed) {
    EXPECT_TRUE(px >= 109 && px <= 119 && py >= 187 && py <= 197) << px << "," << py;
    // Each pixel combined exactly once with some texel of the flake.
    bool matches_a_texel = false;
    // A pixel combined twice, for example on the diagonal the two triangles share, would match no
    // single texel's result.
    for (uint32_t level = 0x40; level < 0x80 && !matches_a_texel; ++level) {
      uint32_t expected = background;
      const uint32_t texel = 0x80000000u | level * 0x010101u;
      sr_combine(SR_COMBINE_ALPHA_ADD, &expected, &texel);
      matches_a_texel = screen(px, py) == expected;
    }
    EXPECT_TRUE(matches_a_texel) << px << "," << py;
    seen.insert(screen(px, py));
  }
  // More than four distinct results show that the texture coordinates vary across the square.
  EXPECT_GT(seen.size(), 4u);  // the texture is sampled across the square
}

}  // namespace
