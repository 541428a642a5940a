#include "tools/datagen/pictures.h"

#include "tools/datagen/noise.h"
#include "tools/datagen/palette.h"
#include "tools/datagen/picture.h"
#include "tools/datagen/scenery.h"
#include "tools/datagen/snowflake.h"

#include <cmath>
#include <vector>

OwnedCanvas picture_snow() {
  // The flakes add texel x alpha onto the screen, so the picture is all white
  // and its alpha is the brightness: a crisp crystal inside a soft glow.
  constexpr int SIZE = 256;
  const Vec2 centre{SIZE / 2.0, SIZE / 2.0};
  Mask crystal = raster_fill(snowflake_path(centre, 118), SIZE, SIZE);
  mask_blur(crystal, 1.6);
  Mask glow(SIZE, SIZE);
  for (int y = 0; y < SIZE; ++y) {
    for (int x = 0; x < SIZE; ++x) {
      const double r = std::hypot(x + 0.5 - centre.x, y + 0.5 - centre.y) / 128.0;
      // Zero at the border, so neither the wrap of texture coordinates nor the square's edge shows.
      const double edge = r >= 1 ? 0.0 : 1 - r * r;
      glow.at(x, y) = static_cast<float>(edge * edge * (0.16 * std::exp(-r * r / 0.06) + 0.07));
    }
  }
  Mask halo = crystal;
  mask_blur(halo, 7);
  mask_scale(halo, 0.3f);
  mask_screen(crystal, halo);
  mask_screen(crystal, glow);
  return canvas_from_mask(crystal, rgb(0xFFFFFF));
}

namespace {

// A soft shadow of the shape, offset down and to the right.
void drop_shadow(Picture& picture, const Path& shape, Vec2 offset, double softness, float opacity) {
  Mask shadow = raster_fill(shape.transformed(offset), picture.width(), picture.height());
  mask_blur(shadow, softness);
  picture.fill(shadow, paint_solid(NAVY_DEEP), opacity);
}

}  // namespace

OwnedCanvas picture_card() {
  Picture picture(PANEL_WIDTH, PANEL_HEIGHT);
  constexpr double LEFT = 16, TOP = 8, RIGHT = 229, BOTTOM = 244, CORNER = 9;
  Path card;
  card.rounded_rect(LEFT, TOP, RIGHT, BOTTOM, CORNER);
  drop_shadow(picture, card, {3, 5}, 4, 0.35f);

  Picture scene(PANEL_WIDTH, PANEL_HEIGHT);
  scenery_night_valley(scene, {.horizon = 168, .ground = 202, .moon = {172, 62}, .moon_radius = 17, .stars = 136, .seed = 11});
  scenery_snowfall(scene, 0, 0, PANEL_WIDTH, PANEL_HEIGHT, 240, 12);
  scene.clip(raster_fill(card, PANEL_WIDTH, PANEL_HEIGHT));
  picture.draw(scene, 0, 0);

  // A thin frost frame inset from the edge, as printed cards have.
  Path frame;
  frame.rounded_rect(LEFT + 6, TOP + 6, RIGHT - 6, BOTTOM - 6, CORNER - 4);
  frame.rounded_rect(LEFT + 7.2, TOP + 7.2, RIGHT - 7.2, BOTTOM - 7.2, CORNER - 5, true);
  picture.fill(frame, paint_solid(FROST), 0.7f);
  return picture.to_canvas();
}

OwnedCanvas picture_closing() {
  Picture picture(CLOSING_WIDTH, CLOSING_HEIGHT);
  constexpr double LEFT = 14, RIGHT = 178, TOP = 8, BOTTOM = 222;
  const double radius = (RIGHT - LEFT) / 2;
  const Vec2 arch_centre{(LEFT + RIGHT) / 2, TOP + radius};
  auto arch = [&](double inset, bool hole) {
    std::vector<Vec2> points;
    constexpr int STEPS = 48;
    for (int i = 0; i <= STEPS; ++i) {
      points.push_back(arch_centre + vec2_direction(180.0 - 180.0 * i / STEPS) * (radius - inset));
    }
    points.push_back({RIGHT - inset, BOTTOM - inset});
    points.push_back({LEFT + inset, BOTTOM - inset});
    Path path;
    path.polygon(points, hole);
    return path;
  };
  drop_shadow(picture, arch(0, false), {3, 5}, 4, 0.35f);
  Path frame = arch(0, false);
  frame.append(arch(5, true));
  picture.fill(frame, paint_linear({0, TOP}, {0, BOTTOM}, {{0.0f, NAVY_LIGHT}, {1.0f, NAVY}}));

  Picture scene(CLOSING_WIDTH, CLOSING_HEIGHT);
  scenery_night_valley(scene, {.horizon = 150, .ground = 190, .moon = {arch_centre.x + 26, 62}, .moon_radius = 22, .stars = 96, .seed = 23});
  scenery_snowfall(scene, 0, 0, CLOSING_WIDTH, BOTTOM, 150, 24);
  scene.clip(raster_fill(arch(5, false), CLOSING_WIDTH, CLOSING_HEIGHT));
  picture.draw(scene, 0, 0);
  Path glint = arch(6.5, false);
  glint.append(arch(7.5, true));
  picture.fill(glint, paint_solid(ICE_LIGHT), 0.6f);
  return picture.to_canvas();
}
