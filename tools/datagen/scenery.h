#pragma once

// Pieces of winter landscape shared by the pictures and the film.

#include "tools/datagen/picture.h"

// A pine of the given height standing on its base point, with snow on its branches.
void scenery_pine(Picture& picture, Vec2 base, double height, Rgba needles, Rgba snow);
// Rolling ground from the left edge to the right, its top line near base_y
// (bumps of the given height), filled down to the picture's bottom.
Path scenery_hills(int width, int height, double base_y, double bump, double phase);
// A full moon with a faint halo and a few darker seas.
void scenery_moon(Picture& picture, Vec2 centre, double radius);
// Small stars scattered over the rectangle, more of them faint than bright.
void scenery_stars(Picture& picture, double x0, double y0, double x1, double y1, int count, uint32_t seed);
// Falling snow: soft dots over the rectangle.
void scenery_snowfall(Picture& picture, double x0, double y0, double x1, double y1, int count, uint32_t seed);
// A moonlit valley filling the picture: sky, moon, stars, far hills with
// pines at the horizon, near snowy hills with pines at the ground line.
struct NightValley {
  double horizon = 0;  // where the far hills stand
  double ground = 0;   // where the near hills stand
  Vec2 moon;
  double moon_radius = 0;
  int stars = 0;
  uint32_t seed = 0;
};
void scenery_night_valley(Picture& scene, const NightValley& valley);
