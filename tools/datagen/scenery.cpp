/*
 * Draws winter scenery onto a Picture: snow-capped pines, rolling hills, a haloed moon, stars and
 * falling snow. Each piece is built as a Path, or a Mask for soft or merged shapes, and handed to
 * picture.fill with a paint and an optional strength. scenery_night_valley calls the others in a
 * fixed order, far to near: sky, stars, moon, far hills, a row of small pines, near hills, three
 * large pines. All random placement comes from NoiseSource streams seeded from the caller's seed,
 * so one seed always gives the same layout.
 */
#include "tools/datagen/scenery.h"

#include "tools/datagen/noise.h"
#include "tools/datagen/palette.h"

#include <algorithm>
#include <cmath>
#include <numbers>

void scenery_pine(Picture& picture, Vec2 base, double height, Rgba needles, Rgba snow) {
  Path tree;
  Path snow_caps;
  // The trunk is 0.07 of the height wide and trunk + 2 tall, so its top runs into the lowest tier.
  const double trunk = height * 0.1;
  tree.polygon(std::vector<Vec2>{{base.x - height * 0.035, base.y},
                                 {base.x + height * 0.035, base.y},
                                 {base.x + height * 0.035, base.y - trunk - 2},
                                 {base.x - height * 0.035, base.y - trunk - 2}});
  // Tiers from the bottom up, each narrower, overlapping the one below.
  constexpr int TIERS = 4;
  const double crown = height - trunk;
  // Tier bottoms rise by 22% of the crown and each tier is 42% tall, so each overlaps the next by
  // 20%. With height 100: trunk 10, crown 90; tier 0 spans base.y-10 up to base.y-47.8 with
  // half-width 34, and the last tier's tip is forced to base.y-100.
  for (int tier = 0; tier < TIERS; ++tier) {
    const double bottom = base.y - trunk - crown * 0.22 * tier;
    const double top = tier == TIERS - 1 ? base.y - height : bottom - crown * 0.42;
    const double half = height * (0.34 - 0.065 * tier);
    const double droop = half * 0.18;
    const std::vector<Vec2> outline = {{base.x, top},
                                       {base.x + half, bottom},
                                       {base.x + half * 0.5, bottom - droop},
                                       {base.x, bottom + droop * 0.2},
                                       {base.x - half * 0.5, bottom - droop},
                                       {base.x - half, bottom}};
    tree.polygon(outline);
    // Snow lies along the lower edge of the tier, thickest in the middle.
    const double depth = std::max(1.2, height * 0.028);
    std::vector<Vec2> cap;
    for (std::size_t i = 1; i < outline.size(); ++i) {
      cap.push_back(outline[i] + Vec2{0, -depth * 0.2});
    }
    // Walks back along the lower edge to close the band. Points 1 and 2 move left and points 3 to
    // 5 move right by 0.6 depth, which pulls the two outer tips inward. The ends are lifted less
    // than the middle.
    for (std::size_t i = outline.size() - 1; i >= 1; --i) {
      const double lift = (i == 1 || i == outline.size() - 1) ? depth * 0.6 : depth * 1.6;
      cap.push_back(outline[i] + Vec2{(i < 3 ? -1 : 1) * depth * 0.6, -lift});
    }
    snow_caps.polygon(cap);
  }
  picture.fill(tree, paint_solid(needles));
  picture.fill(snow_caps, paint_solid(snow));
}

Path scenery_hills(int width, int height, double base_y, double bump, double phase) {
  std::vector<Vec2> points;
  constexpr int STEPS = 64;
  for (int i = 0; i <= STEPS; ++i) {
    // Samples run 2 pixels past each side, and the shape closes 2 pixels below the bottom, so no
    // anti-aliased seam shows along the picture's edges. The two sines together move y by at most
    // bump.
    const double x = -2.0 + (width + 4.0) * i / STEPS;
    const double u = x / width * 2 * std::numbers::pi;
    const double y = base_y - bump * (0.6 * std::sin(u * 1.1 + phase) + 0.4 * std::sin(u * 2.3 + 1.7 * phase));
    points.push_back({x, y});
  }
  points.push_back({width + 2.0, height + 2.0});
  points.push_back({-2.0, height + 2.0});
  Path path;
  path.polygon(points);
  return path;
}

void scenery_moon(Picture& picture, Vec2 centre, double radius) {
  // The halo is a disc 15% wider than the moon, blurred with a sigma of 0.9 radius and laid on at
  // 0.55 strength before the disc itself.
  Mask halo(picture.width(), picture.height());
  Path disc;
  disc.circle(centre, radius * 1.15);
  raster_union(halo, disc);
  mask_blur(halo, radius * 0.9);
  picture.fill(halo, paint_solid(ICE_LIGHT), 0.55f);
  Path moon;
  moon.circle(centre, radius);
  // The gradient's centre sits up and left of the disc's centre.
  picture.fill(moon, paint_radial(centre + Vec2{-radius * 0.3, -radius * 0.3}, radius * 1.6,
                                  {{0.0f, rgb(0xFFFFFF)}, {1.0f, rgb(0xD9E4EE)}}));
  // A few seas, faint, so the disc reads as a moon rather than a lamp.
  Path seas;
  seas.ellipse(centre + Vec2{radius * 0.12, -radius * 0.3}, radius * 0.42, radius * 0.2, -25);
  seas.ellipse(centre + Vec2{-radius * 0.38, radius * 0.22}, radius * 0.22, radius * 0.3, 10);
  seas.circle(centre + Vec2{radius * 0.3, radius * 0.45}, radius * 0.12);
  picture.fill(seas, paint_solid(rgb(0xA9BCD0)), 0.35f);
}

void scenery_stars(Picture& picture, double x0, double y0, double x1, double y1, int count, uint32_t seed) {
  NoiseSource random(seed);
  Path faint;
  Path bright;
  for (int i = 0; i < count; ++i) {
    // A braced initializer evaluates left to right, so x is always drawn before y. Each star then
    // takes a third draw for its size.
    const Vec2 at{x0 + (x1 - x0) * random.next_unit(), y0 + (y1 - y0) * random.next_unit()};
    const double size = random.next_unit();
    if (size > 0.85) {
      // A four-pointed glint.
      const double r = 2.2 + 2.0 * (size - 0.85) / 0.15;
      const double w = r * 0.22;
      bright.polygon(std::vector<Vec2>{at + Vec2{0, -r}, at + Vec2{w, -w}, at + Vec2{r, 0}, at + Vec2{w, w},
                                       at + Vec2{0, r}, at + Vec2{-w, w}, at + Vec2{-r, 0}, at + Vec2{-w, -w}});
    } else {
      // Dot radius runs from 0.35 to 0.85.
      faint.circle(at, 0.35 + 0.5 * size);
    }
  }
  picture.fill(faint, paint_solid(FROST), 0.8f);
  picture.fill(bright, paint_solid(WHITE));
}

void scenery_snowfall(Picture& picture, double x0, double y0, double x1, double y1, int count, uint32_t seed) {
  NoiseSource random(seed);
  Mask flakes(picture.width(), picture.height());
  for (int i = 0; i < count; ++i) {
    const Vec2 at{x0 + (x1 - x0) * random.next_unit(), y0 + (y1 - y0) * random.next_unit()};
    Path flake;
    const double size = random.next_unit();
    // The product of two draws leans toward small flakes, with radius 0.6 to 1.9. Raster_union
    // keeps the larger coverage where flakes overlap, so they merge instead of adding up.
    flake.circle(at, 0.6 + 1.3 * size * random.next_unit());
    raster_union(flakes, flake);
  }
  picture.fill(flakes, paint_solid(WHITE), 0.9f);
}

void scenery_night_valley(Picture& scene, const NightValley& valley) {
  const int w = scene.width();
  const int h = scene.height();
  const double horizon = valley.horizon;
  const double ground = valley.ground;
  const uint32_t seed = valley.seed;
  Path sky;
  sky.polygon(std::vector<Vec2>{{0, 0},
                                {static_cast<double>(w), 0},
                                {static_cast<double>(w), static_cast<double>(h)},
                                {0, static_cast<double>(h)}});
  scene.fill(sky, paint_linear({0, 0}, {0, horizon}, {{0.0f, NAVY_DEEP}, {0.55f, NAVY}, {1.0f, ICE_DARK}}));
  // Stars stop 10 pixels above the horizon.
  scenery_stars(scene, 0, 0, w, horizon - 10, valley.stars, seed);
  scenery_moon(scene, valley.moon, valley.moon_radius);

  scene.fill(scenery_hills(w, h, horizon, h * 0.035, 0.4 + seed % 7),
             paint_linear({0, horizon - 10}, {0, horizon + 30}, {{0.0f, ICE}, {1.0f, ICE_DARK}}));
  // A second stream, so pine placement does not depend on how many draws the stars used.
  NoiseSource random(seed * 2654435761u);
  constexpr double SPACING = 18;
  // One pine per 18-pixel slot: a width of 256 gives i from 0 to 14, 15 pines. Each x lies between
  // 0.2 and 0.8 of its slot, and the heights are 11.5% to 18% of ground.
  for (int i = 0; i < w / SPACING; ++i) {
    // One draw a statement: the order of a call's arguments is the compiler's
    // choice (GCC takes x86-64's last first, arm64's first first).
    const double x = (i + 0.2 + 0.6 * random.next_unit()) * SPACING;
    const double height = ground * (0.115 + 0.065 * random.next_unit());
    const double sink = 4 * random.next_unit();
    scenery_pine(scene, {x, horizon + 6 + sink}, height, NAVY_LIGHT, ICE_LIGHT);
  }
  scene.fill(scenery_hills(w, h, ground, h * 0.03, 2.1 + seed % 5),
             paint_linear({0, ground - 10}, {0, static_cast<double>(h)}, {{0.0f, WHITE}, {1.0f, FROST}}));
  // Drawn after the near hills, so these three stand in front of them.
  scenery_pine(scene, {w * 0.16, ground + 4}, ground * 0.38, NAVY_DEEP, WHITE);
  scenery_pine(scene, {w * 0.27, ground + 8}, ground * 0.25, NAVY_DEEP, WHITE);
  scenery_pine(scene, {w * 0.86, ground + 6}, ground * 0.32, NAVY_DEEP, WHITE);
}
