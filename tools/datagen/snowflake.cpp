/*
 * Builds the outline of a six-armed ice crystal as a set of filled shapes: a central hexagon, and
 * for each arm a tapered stroke with side branches at 55 degrees to it. The large form also adds a
 * diamond on each arm. Every length is a fixed proportion multiplied by a unit taken from the
 * radius.
 */
#include "tools/datagen/snowflake.h"

Path snowflake_path(Vec2 centre, double radius, double degrees) {
  // Proportions of a 128-unit flake; everything scales with the radius.
  const double u = radius / 112.0;
  Path path;
  // With radius 112 the unit is 1: the hexagon has size 30, each arm runs 104 from the centre, and
  // the branch pairs grow from 44 and 74.
  path.regular(centre, 30 * u, 6, degrees + 30);
  for (int arm = 0; arm < 6; ++arm) {
    const double heading = degrees + 60.0 * arm;
    const Vec2 along = vec2_direction(heading);
    path.tapered(centre, centre + along * (104 * u), 11 * u, 5.5 * u);
    // Two pairs of branches, longer near the centre, swept out toward the tip.
    const struct { double at, length, width; } branches[] = {{44, 34, 5.5}, {74, 22, 4.5}};
    for (const auto& b : branches) {
      const Vec2 root = centre + along * (b.at * u);
      for (double side : {-1.0, 1.0}) {
        const Vec2 tip = root + vec2_direction(heading + side * 55) * (b.length * u);
        path.tapered(root, tip, b.width * u, b.width * 0.6 * u);
      }
    }
    // A small diamond on the arm between the branch pairs.
    const Vec2 gem = centre + along * (60 * u);
    const Vec2 side = vec2_direction(heading + 90);
    // The diamond spans 51 to 69 along the arm, which places it between the branch roots at 44 and
    // 74.
    const Vec2 diamond[] = {gem + along * (9 * u), gem + side * (6.5 * u), gem - along * (9 * u),
                            gem - side * (6.5 * u)};
    path.polygon(diamond);
  }
  return path;
}

Path snowflake_small_path(Vec2 centre, double radius, double degrees) {
  // Here the unit is a tenth of the radius, so each arm ends at 0.92 of the radius and its one
  // branch pair grows from 0.52.
  const double u = radius / 10.0;
  Path path;
  path.regular(centre, 2.2 * u, 6, degrees + 30);
  for (int arm = 0; arm < 6; ++arm) {
    const double heading = degrees + 60.0 * arm;
    const Vec2 along = vec2_direction(heading);
    path.tapered(centre, centre + along * (9.2 * u), 0.9 * u, 0.55 * u);
    const Vec2 root = centre + along * (5.2 * u);
    for (double side : {-1.0, 1.0}) {
      path.tapered(root, root + vec2_direction(heading + side * 55) * (3.2 * u), 0.6 * u, 0.45 * u);
    }
  }
  return path;
}
