#pragma once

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

// The flakes' random numbers: glibc's additive feedback generator, started as
// its rand() is when never seeded (srand(1)). Computed here rather than taken
// from the C library, so that every platform (another C library, the web
// page) shows the same flake field; held in the scene as a value, so that a
// copy of the scene goes on drawing the same flakes as the one it was taken from.
struct SnowRandom {
  std::array<uint32_t, 31> table{};
  int front = 3;  // the term the next number is added into
  int rear = 0;
};

// The next number, 0 to 2^31 - 1.
constexpr int32_t snow_random_next(SnowRandom& random) {
  const uint32_t sum =
      random.table[static_cast<std::size_t>(random.front)] + random.table[static_cast<std::size_t>(random.rear)];
  random.table[static_cast<std::size_t>(random.front)] = sum;
  random.front = (random.front + 1) % 31;
  random.rear = (random.rear + 1) % 31;
  return static_cast<int32_t>(sum >> 1);
}

// The generator before its first number: the table filled from seed 1 by
// the minimal standard generator, then 310 numbers let go.
constexpr SnowRandom snow_random_start() {
  SnowRandom random;
  int32_t word = 1;
  random.table[0] = 1;
  for (std::size_t i = 1; i < random.table.size(); ++i) {
    // 16807 x word modulo 2^31 - 1, without overflowing 32 bits.
    word = 16807 * (word % 127773) - 2836 * (word / 127773);
    if (word < 0) {
      word += 2147483647;
    }
    random.table[i] = static_cast<uint32_t>(word);
  }
  for (int i = 0; i < 310; ++i) {
    snow_random_next(random);
  }
  return random;
}

inline constexpr SnowRandom SNOW_RANDOM_START = snow_random_start();

// Start values from three random numbers a flake.
void snow_init(std::span<Snowflake> flakes, int32_t texture_id, SnowRandom& random);

// Falls and sways by frame_time seconds; a flake below y = -10 starts again
// at the top with a new speed, from the next random number.
void snow_update(std::span<Snowflake> flakes, float frame_time, SnowRandom& random);

// Draws every flake into the screen in one flush, alpha-added to what is
// there. Without a camera each flake is pushed `depth` units away.
void snow_draw(std::span<const Snowflake> flakes, const SnowCamera* camera, float depth);
