#include "app/snow.h"

#include "platform/trig.h"
#include "render/combine.h"
#include "render/render.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float TOP = 10.0f;
constexpr float BOTTOM = -10.0f;
constexpr float HALF_SIZE = 0.2f;

float new_fall_speed(SnowRandom& random) { return -1.0f - static_cast<float>(snow_random_next(random) % 400) / 100.0f; }

void place_flake(const Snowflake& flake, const SnowCamera* camera, float depth) {
  sr_bind_texture(flake.texture);
  sr_load_identity();
  if (!camera) {
    sr_rotate(0, 0, flake.angle);
    sr_translate(flake.x, flake.y, flake.z - depth);
    return;
  }
  sr_rotate(camera->rotation_x, camera->rotation_y, flake.angle);
  sr_translate(flake.x, flake.y, flake.z);
  sr_translate(-camera->x, -camera->y, -camera->z);
  sr_rotate(-camera->rotation_x, -camera->rotation_y, -camera->rotation_z);
}

// A square of two triangles facing the viewer, the texture upright on it.
void draw_square(float s) {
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
}

// Whether the renderer would cull both triangles of a flake seen without a
// camera because every corner lands above the screen, or every one below
// (by a pixel at least, far beyond the rounding of the renderer's own
// sums): such a flake is not given to it, which leaves every pixel as it is.
bool outside_view(const Snowflake& flake, float depth) {
  const double eye_z = 1.0 + static_cast<double>(depth) - flake.z;
  if (!(eye_z > 0.5)) {
    return false;
  }
  const double scale = sr_focal / eye_z;
  const auto screen_y = [&](double eye_y) { return (eye_y * scale + sr_centre_y) * static_cast<double>(sr_scale_y); };
  // Turned by its angle, a corner lies at most half_size x sqrt(2) off the centre.
  const double reach = 1.5 * std::abs(static_cast<double>(flake.half_size));
  const double first = screen_y(-reach - flake.y);
  const double second = screen_y(reach - flake.y);
  return std::max(first, second) < -1.0 || std::min(first, second) > HEIGHT;
}

}  // namespace

void snow_init(std::span<Snowflake> flakes, int32_t texture_id, SnowRandom& random) {
  for (Snowflake& flake : flakes) {
    flake.half_size = HALF_SIZE;
    flake.texture = texture_id;
    flake.y = TOP;
    flake.fall_speed = new_fall_speed(random);
    flake.x = static_cast<float>(snow_random_next(random) % 700) / 100.0f - 8.5f;
    flake.sway_centre = flake.x;
    flake.sway_phase = static_cast<float>(snow_random_next(random) % 100) / 10.0f;
  }
}

void snow_update(std::span<Snowflake> flakes, float frame_time, SnowRandom& random) {
  for (Snowflake& flake : flakes) {
    flake.y += frame_time * flake.fall_speed;
    flake.sway_phase += frame_time;
    flake.x = static_cast<float>(flake.sway_centre + trig_sin(static_cast<double>(flake.sway_phase)) / 2.0);
    if (flake.y < BOTTOM) {
      flake.y = TOP;
      flake.fall_speed = new_fall_speed(random);
    }
  }
}

void snow_draw(std::span<const Snowflake> flakes, const SnowCamera* camera, float depth) {
  sr_disable(SR_ENVIRONMENT_MAP);
  sr_set_param(SR_FRAMEBUFFER_COMBINE, SR_COMBINE_ALPHA_ADD);
  sr_begin_frame();
  for (const Snowflake& flake : flakes) {
    if (camera == nullptr && outside_view(flake, depth)) {
      continue;
    }
    place_flake(flake, camera, depth);
    draw_square(flake.half_size);
  }
  sr_flush();
  sr_set_param(SR_FRAMEBUFFER_COMBINE, SR_COMBINE_OFF);
}
