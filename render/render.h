#pragma once

// The software 3D renderer: one immediate-mode, state-driven renderer whose
// state is global. Corners are given one by one, transformed into eye space as
// each triangle completes, and kept in a list until sr_flush draws it.

#include "canvas/canvas.h"
#include "render/mat4.h"
#include "render/vertex.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

inline constexpr int SR_MAX_TRIANGLES = 32000;
inline constexpr int SR_MAX_TEXTURES = 256;

// Capability codes of sr_enable / sr_disable. Kept, but the demo never
// enables the environment map.
inline constexpr unsigned SR_TEXTURE = 0x1001;  // fill triangles (read at flush time)
inline constexpr unsigned SR_RESERVED_1002 = 0x1002;
inline constexpr unsigned SR_ENVIRONMENT_MAP = 0x1003;        // texture coordinates from the normal
inline constexpr unsigned SR_ENVIRONMENT_MAP_UNIT1 = 0x1004;  // ... for unit 1 instead of unit 0
inline constexpr unsigned SR_OUTLINE = 0x1005;                // outline triangles completed while on
inline constexpr unsigned SR_RESERVED_1010 = 0x1010;
inline constexpr unsigned SR_RESERVED_1011 = 0x1011;
inline constexpr unsigned SR_RESERVED_1018 = 0x1018;

// Parameter codes of sr_set_param; every code but SR_TEXTURE_COMBINE sets the
// framebuffer combine mode.
inline constexpr int SR_TEXTURE_COMBINE = 0x1001;
inline constexpr int SR_FRAMEBUFFER_COMBINE = 0x2002;

// A registered texture; its id is its slot index, -1 meaning none.
struct TextureSlot {
  OwnedCanvas texture;
};

// One record per triangle that survives the first pass of the flush.
struct SortRecord {
  uint32_t sort_key = 0;  // 16-bit quantised depth; the upper half is unused
  int32_t triangle_index = 0;
  int32_t texture_id = -1;  // -1 when nothing is to be filled
  int32_t outline_flag = 0;
};
static_assert(sizeof(SortRecord) == 16);

struct SortList {
  int count = 0;
  std::unique_ptr<SortRecord[]> records;  // SR_MAX_TRIANGLES records
  // The sort's two split buffers, SR_MAX_TRIANGLES records each, kept so that
  // no flush allocates.
  std::unique_ptr<SortRecord[]> set_bit;
  std::unique_ptr<SortRecord[]> clear_bit;
};

struct CornerPosition {
  float x, y, z;
};
struct CornerTexcoord {
  float s, t;
};
struct CornerColour {
  int32_t r, g, b;
};

// The renderer's state, with the start values it relies on (see state.cpp).
extern std::unique_ptr<RenderTriangle[]> sr_triangles;  // SR_MAX_TRIANGLES blocks
extern int sr_triangle_count;
extern std::array<int32_t, SR_MAX_TRIANGLES> sr_triangle_texture0;
extern std::array<int32_t, SR_MAX_TRIANGLES> sr_triangle_texture1;
extern std::array<int32_t, SR_MAX_TRIANGLES> sr_triangle_outline;
extern std::array<TextureSlot, SR_MAX_TEXTURES> sr_texture_slots;
extern int sr_texture_count;
extern int32_t sr_current_texture0;
extern int32_t sr_current_texture1;  // no operation sets it: the demo never reaches the second unit
extern int32_t sr_texture_combine_mode;
extern int32_t sr_framebuffer_combine_mode;
extern Mat4 sr_current_matrix;
extern int sr_corner_count;
extern std::array<CornerPosition, 3> sr_corner_positions;
extern std::array<CornerTexcoord, 3> sr_corner_texcoords0;
extern std::array<CornerTexcoord, 3> sr_corner_texcoords1;  // no operation sets them
extern std::array<CornerPosition, 3> sr_corner_normals;     // no operation sets them
extern std::array<CornerColour, 3> sr_corner_colours;       // no operation sets them
extern std::array<ClipPlane, 5> sr_frustum;
extern Canvas sr_target;
extern SortList sr_sort_list;
extern int sr_trace_done;

// Allocates the triangle list and sort buffers, sets the projection and the
// frustum, takes a copy of screen_canvas as the target and makes the target's
// depth buffer and row offsets (render/screen_buffers.h).
void sr_init();
// Frees everything sr_init and sr_upload_texture allocated.
void sr_shutdown();

void sr_enable(unsigned code);
void sr_disable(unsigned code);
// The flag of a capability code; 0 for codes that are not capabilities.
int sr_is_enabled(unsigned code);
void sr_set_param(int code, int value);
void sr_bind_texture(int id);
// Copies width x height pixels into a new texture and returns its id, or -1
// when every slot is taken. A null block or an empty size registers a 0 x 0
// texture, which is never sampled.
int sr_upload_texture(int width, int height, int pixel_size, const uint32_t* pixels);
// The registered texture with this id, or null when the id names none.
inline const Canvas* sr_texture(int id) {
  if (id < 0 || id >= sr_texture_count) {
    return nullptr;
  }
  return &sr_texture_slots[static_cast<std::size_t>(id)].texture.get();
}

void sr_load_identity();
void sr_translate(float x, float y, float z);
// Appends the Z, then the Y, then the X rotation to the current matrix.
void sr_rotate(float ax, float ay, float az);

// The calls that give corners are inline: a frame gives three of each per
// triangle, and the calls cost more than their work.
void sr_begin_frame();
inline void sr_begin() { sr_corner_count = 0; }
inline void sr_end() {}
// Clamped to [0, 1] and kept for the next corner's index.
inline void sr_texcoord(float s, float t) {
  s = std::max(std::min(s, 1.0f), 0.0f);
  t = std::max(std::min(t, 1.0f), 0.0f);
  sr_corner_texcoords0[static_cast<std::size_t>(sr_corner_count)] = {s, t};
}
// The triangle of the three corners recorded: transformed, with its
// textures, into the list.
void sr_complete_triangle();
// Records a corner; every third one completes a triangle. Triangles beyond
// SR_MAX_TRIANGLES in one frame are dropped.
inline void sr_vertex(float x, float y, float z) {
  sr_corner_positions[static_cast<std::size_t>(sr_corner_count)] = {x, y, z};
  if (++sr_corner_count == 3) {
    sr_corner_count = 0;
    sr_complete_triangle();
  }
}

// Culls, sorts far to near, clips, projects and draws the triangle list.
void sr_flush();
// The next flush writes its frame trace to "dump.txt" in the working
// directory. Kept, but the demo never arms it.
void sr_arm_frame_trace();

// The five side, top, bottom and near planes for a screen of (width - 1) x
// (height - 1) pixels seen with the given focal length.
void sr_build_frustum(int32_t width_minus_1, int32_t height_minus_1, float focal, float near_offset);
