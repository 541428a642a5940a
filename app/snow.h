#pragma once

#include "app/texture.h"

#include <array>
#include <cstdint>
#include <span>

// Two hundred textured squares falling and swaying over the left of the
// screen, drawn by the software renderer.

inline constexpr int SNOW_FLAKE_COUNT = 200;

struct Snowflake {
  float x = 0;  // world units; the sway keeps it within half a unit of sway_centre
  float y = 0;  // 10 at the top; restarts there once below -10
  float z = 0;
  float angle = 0;       // degrees about the view axis
  float fall_speed = 0;  // units per second, from -4.99 to -1.00
  float sway_centre = 0;
  float sway_phase = 0;  // radians, grows with time
  int32_t texture = 0;
  float half_size = 0;
};

// An optional viewpoint for snow_draw: position, then rotations in degrees.
struct SnowCamera {
  float x = 0, y = 0, z = 0;
  float rotation_x = 0, rotation_y = 0, rotation_z = 0;
};

extern std::array<Snowflake, SNOW_FLAKE_COUNT> snow_flakes;
extern TextureAsset snow_texture;

// Start values from std::rand, which is never seeded: every run shows the
// same field.
void snow_init(std::span<Snowflake> flakes, int32_t texture_id);

// Falls and sways by frame_time seconds; a flake below y = -10 starts again
// at the top with a new speed.
void snow_update(std::span<Snowflake> flakes, float frame_time);

// Draws every flake into the screen in one flush, alpha-added to what is
// there. Without a camera each flake is pushed `depth` units away.
void snow_draw(std::span<const Snowflake> flakes, const SnowCamera* camera, float depth);
