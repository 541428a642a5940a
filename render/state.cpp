#include "render/render.h"

#include "platform/trig.h"
#include "render/bits.h"
#include "render/screen_buffers.h"

#include <algorithm>
#include <cstring>
#include <new>

// Every global starts from its constant value: nothing runs before main.
constinit std::unique_ptr<RenderTriangle[]> sr_triangles;
constinit int sr_triangle_count = 0;
constinit std::array<int32_t, SR_MAX_TRIANGLES> sr_triangle_texture0{};
constinit std::array<int32_t, SR_MAX_TRIANGLES> sr_triangle_texture1{};
constinit std::array<int32_t, SR_MAX_TRIANGLES> sr_triangle_outline{};
constinit std::array<TextureSlot, SR_MAX_TEXTURES> sr_texture_slots{};
constinit int sr_texture_count = 0;
constinit int32_t sr_current_texture0 = -1;
constinit int32_t sr_current_texture1 = -1;
constinit int32_t sr_texture_combine_mode = 0;
constinit int32_t sr_framebuffer_combine_mode = 4;
constinit Mat4 sr_current_matrix{};
constinit int sr_corner_count = 0;
constinit std::array<CornerPosition, 3> sr_corner_positions{};
constinit std::array<CornerTexcoord, 3> sr_corner_texcoords0{};
constinit std::array<CornerTexcoord, 3> sr_corner_texcoords1{};
constinit std::array<CornerPosition, 3> sr_corner_normals{};
constinit std::array<CornerColour, 3> sr_corner_colours{{{255, 255, 255}, {0, 0, 0}, {0, 0, 0}}};
constinit std::array<ClipPlane, 5> sr_frustum{};
constinit Canvas sr_target{};
constinit SortList sr_sort_list{};
constinit int sr_trace_done = 1;

namespace {

// One flag per code from 0x1001 to 0x1018; only the codes of the capability
// table are ever switched.
constexpr unsigned FIRST_CAPABILITY = SR_TEXTURE;
constinit std::array<int, SR_RESERVED_1018 - FIRST_CAPABILITY + 1> capability_flags{};

constexpr bool is_capability(unsigned code) {
  return (code >= SR_TEXTURE && code <= SR_OUTLINE) || (code >= SR_RESERVED_1010 && code <= SR_RESERVED_1018);
}

void set_capability(unsigned code, int value) {
  if (is_capability(code)) {
    capability_flags[code - FIRST_CAPABILITY] = value;
  }
}

// Texel coordinates of one unit for a corner: from the normal when
// environment-mapped, else from the corner's (s, t) scaled to the last texel.
struct Texel {
  float u, v;
};

Texel texel_coordinates(const Canvas& texture, bool environment_mapped, const RenderVertex& corner, CornerTexcoord st) {
  const int32_t w = texture.width;
  const int32_t h = texture.height;
  if (environment_mapped) {
    return {static_cast<float>(static_cast<double>(w) * corner.nx * 0.5 + w / 2),
            static_cast<float>(static_cast<double>(h) * corner.ny * 0.5 + h / 2)};
  }
  return {static_cast<float>(static_cast<double>(w - 1) * st.s), static_cast<float>(static_cast<double>(h - 1) * st.t)};
}

// Every corner normal is zero, so each one normalises the current matrix's
// translation: remember the last direction and its unit vector.
struct NormalMemo {
  std::array<uint32_t, 3> direction{};
  std::array<float, 3> unit{};
  bool valid = false;
};
constinit NormalMemo last_normal;

void normalize_remembered(RenderVertex& v) {
  // Compared a component at a time, in registers: an array built on the stack
  // and read back whole would wait for its parts to reach memory.
  const bool remembered = last_normal.valid && sr_bit_cast<uint32_t>(v.nx) == last_normal.direction[0] &&
                          sr_bit_cast<uint32_t>(v.ny) == last_normal.direction[1] &&
                          sr_bit_cast<uint32_t>(v.nz) == last_normal.direction[2];
  if (!remembered) {
    last_normal.direction = {sr_bit_cast<uint32_t>(v.nx), sr_bit_cast<uint32_t>(v.ny), sr_bit_cast<uint32_t>(v.nz)};
    vec3_normalize(v);
    last_normal.unit = {v.nx, v.ny, v.nz};
    last_normal.valid = true;
  }
  v.nx = last_normal.unit[0];
  v.ny = last_normal.unit[1];
  v.nz = last_normal.unit[2];
}

}  // namespace

void sr_init() {
  sr_triangles = std::make_unique<RenderTriangle[]>(SR_MAX_TRIANGLES);
  sr_sort_list.records = std::make_unique<SortRecord[]>(SR_MAX_TRIANGLES);
  sr_sort_list.set_bit = std::make_unique<SortRecord[]>(SR_MAX_TRIANGLES);
  sr_sort_list.clear_bit = std::make_unique<SortRecord[]>(SR_MAX_TRIANGLES);
  sr_centre_x = WIDTH / 2;
  sr_centre_y = HEIGHT / 2;
  sr_focal = 256.0f;
  sr_scale_x = 1.0f;
  sr_scale_y = 1.0f;
  sr_build_frustum(WIDTH - 1, HEIGHT - 1, 256.0f, -10.0f);
  sr_target = screen_canvas;
  sr_screen_buffers_init(sr_target);
}

void sr_shutdown() {
  sr_triangles.reset();
  sr_triangle_count = 0;
  for (TextureSlot& slot : sr_texture_slots) {
    slot.texture = OwnedCanvas{};
  }
  sr_texture_count = 0;
  sr_sort_list = SortList{};
  sr_screen_buffers_free();
}

void sr_build_frustum(int32_t width_minus_1, int32_t height_minus_1, float focal, float near_offset) {
  const float a1 = static_cast<float>(trig_atan2(width_minus_1 / 2, static_cast<double>(focal)) - 0.0001);
  const float a2 = static_cast<float>(trig_atan2(height_minus_1 / 2, static_cast<double>(focal)) - 0.0001);
  const float cos1 = static_cast<float>(trig_cos(static_cast<double>(a1)));
  const float sin1 = static_cast<float>(trig_sin(static_cast<double>(a1)));
  const float cos2 = static_cast<float>(trig_cos(static_cast<double>(a2)));
  const float sin2 = static_cast<float>(trig_sin(static_cast<double>(a2)));
  const auto plane = [](float x, float y, float z, float d) {
    ClipPlane p;
    p.normal.x = x;
    p.normal.y = y;
    p.normal.z = z;
    p.d = d;
    return p;
  };
  sr_frustum = {plane(cos1, 0, sin1, 0),       // left
                plane(-cos1, 0, sin1, 0),      // right
                plane(0, cos2, sin2, 0),       // top
                plane(0, -cos2, sin2, 0),      // bottom
                plane(0, 0, 1, near_offset)};  // near
}

void sr_enable(unsigned code) { set_capability(code, 1); }

void sr_disable(unsigned code) { set_capability(code, 0); }

int sr_is_enabled(unsigned code) { return is_capability(code) ? capability_flags[code - FIRST_CAPABILITY] : 0; }

void sr_set_param(int code, int value) {
  if (code == SR_TEXTURE_COMBINE) {
    sr_texture_combine_mode = value;
  } else {
    sr_framebuffer_combine_mode = value;
  }
}

void sr_bind_texture(int id) { sr_current_texture0 = id; }

int sr_upload_texture(int width, int height, int /*pixel_size: always 32-bit*/, const uint32_t* pixels) {
  if (sr_texture_count >= SR_MAX_TEXTURES) {
    return -1;
  }
  OwnedCanvas texture;
  if (pixels != nullptr && width > 0 && height > 0) {
    texture = OwnedCanvas(canvas_create(width, height));
    if (texture->pixels == nullptr) {
      throw std::bad_alloc();
    }
    std::memcpy(texture->pixels, pixels,
                static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * sizeof(uint32_t));
  }
  sr_texture_slots[static_cast<std::size_t>(sr_texture_count)].texture = std::move(texture);
  return sr_texture_count++;
}

void sr_load_identity() { mat4_identity(sr_current_matrix); }

void sr_translate(float x, float y, float z) {
  Mat4 translation;
  mat4_translation(translation, x, y, z);
  mat4_multiply(sr_current_matrix, translation);
}

void sr_rotate(float ax, float ay, float az) {
  // The identity turned by a zero angle is the identity again, bit for bit:
  // every sum holds a +0 product besides the rotation's element. So unturned
  // axes of a fresh matrix, every snowflake's, cost nothing.
  const auto append = [](float degrees, void (*rotation)(Mat4&, float)) {
    if (degrees == 0 && mat4_is_identity(sr_current_matrix)) {
      return;
    }
    Mat4 turn;
    rotation(turn, degrees);
    mat4_multiply(sr_current_matrix, turn);
  };
  append(az, mat4_rotation_z);
  append(ay, mat4_rotation_y);
  append(ax, mat4_rotation_x);
}

void sr_begin_frame() {
  sr_triangle_count = 0;
  sr_sort_list.count = 0;
}

void sr_complete_triangle() {
  if (!sr_triangles || sr_triangle_count >= SR_MAX_TRIANGLES) {
    return;  // no room: the triangle is dropped
  }

  const bool environment_map = sr_is_enabled(SR_ENVIRONMENT_MAP) != 0;
  const bool environment_unit1 = sr_is_enabled(SR_ENVIRONMENT_MAP_UNIT1) != 0;
  const Canvas* texture0 = sr_texture(sr_current_texture0);
  const Canvas* texture1 = sr_texture(sr_current_texture1);

  // A copy, which the stores into the corners cannot alias.
  const Mat4 matrix = sr_current_matrix;
  RenderTriangle& triangle = sr_triangles[static_cast<std::size_t>(sr_triangle_count)];
  for (std::size_t k = 0; k < 3; ++k) {
    RenderVertex& corner = triangle.corners[k];
    corner = RenderVertex{};
    const CornerPosition& p = sr_corner_positions[k];
    mat4_transform_point(p.x, p.y, p.z, matrix, corner);

    // A corner whose normal equals the previous corner's shares its result.
    const CornerPosition& n = sr_corner_normals[k];
    if (k > 0 && std::memcmp(&n, &sr_corner_normals[k - 1], sizeof n) == 0) {
      const RenderVertex& previous = triangle.corners[k - 1];
      corner.nx = previous.nx;
      corner.ny = previous.ny;
      corner.nz = previous.nz;
    } else {
      mat4_transform_normal(n.x * 100.0f, n.y * 100.0f, n.z * 100.0f, matrix, corner);
      normalize_remembered(corner);
    }

    corner.r = static_cast<float>(sr_corner_colours[k].r);
    corner.g = static_cast<float>(sr_corner_colours[k].g);
    corner.b = static_cast<float>(sr_corner_colours[k].b);

    // A unit whose id names no texture keeps zero coordinates; its triangle is never filled.
    if (texture0 != nullptr) {
      const Texel t =
          texel_coordinates(*texture0, environment_map && !environment_unit1, corner, sr_corner_texcoords0[k]);
      corner.tex0_u = t.u;
      corner.tex0_v = t.v;
    }
    if (texture1 != nullptr) {
      const Texel t =
          texel_coordinates(*texture1, environment_map && environment_unit1, corner, sr_corner_texcoords1[k]);
      corner.tex1_u = t.u;
      corner.tex1_v = t.v;
    }
  }
  const auto index = static_cast<std::size_t>(sr_triangle_count);
  sr_triangle_texture0[index] = sr_current_texture0;
  sr_triangle_texture1[index] = sr_current_texture1;
  sr_triangle_outline[index] = sr_is_enabled(SR_OUTLINE);
  ++sr_triangle_count;
}

void sr_arm_frame_trace() { sr_trace_done = 0; }
