/*
 * Draws the data set's still pictures and the program icon. Each is built by layering coverage
 * masks and paints onto a Picture and returned as a canvas with alpha. Later fills cover earlier
 * ones, so shadows and halos are always laid before the shapes and type they sit under. Type goes
 * through set_line, which rejects any line wider than its picture. heading returns the next free
 * top, which the credits and greetings pages continue from.
 */
#include "tools/datagen/pictures.h"

#include "tools/datagen/noise.h"
#include "tools/datagen/palette.h"
#include "tools/datagen/picture.h"
#include "tools/datagen/scenery.h"
#include "tools/datagen/snowflake.h"
#include "tools/datagen/type.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

OwnedCanvas picture_snow() {
  // The flakes add texel x alpha onto the screen, so the picture is all white
  // and its alpha is the brightness: a crisp crystal inside a soft glow.
  constexpr int SIZE = 256;
  // SIZE is 256, so the centre is (128, 128).
  const Vec2 centre{SIZE / 2.0, SIZE / 2.0};
  Mask crystal = raster_fill(snowflake_path(centre, 118), SIZE, SIZE);
  // The crystal is slightly softened. A copy blurred more widely, at 30% strength, is combined
  // back through mask_screen as a halo.
  mask_blur(crystal, 1.6);
  Mask halo = crystal;
  mask_blur(halo, 7);
  mask_scale(halo, 0.3f);
  mask_screen(crystal, halo);
  Mask glow(SIZE, SIZE);
  for (int y = 0; y < SIZE; ++y) {
    for (int x = 0; x < SIZE; ++x) {
      // r is 1 at 128 pixels from the centre. The glow is 0.23 there at the middle and falls to
      // about 0 at r = 1. It goes negative in the corners, which the fade below zeroes anyway.
      const double r = std::hypot(x + 0.5 - centre.x, y + 0.5 - centre.y) / 128.0;
      glow.at(x, y) = static_cast<float>(0.16 * std::exp(-r * r / 0.06) + 0.07 * (1 - r * r));
    }
  }
  mask_screen(crystal, glow);
  // Nothing at the border, so neither the wrap of texture coordinates nor
  // the square's edge shows: everything fades out just inside the circle.
  for (int y = 0; y < SIZE; ++y) {
    for (int x = 0; x < SIZE; ++x) {
      const double r = std::hypot(x + 0.5 - centre.x, y + 0.5 - centre.y) / 128.0;
      // inside ramps from 0 at r = 0.995 up to 1 at r = 0.895 and is then smoothstepped. At r =
      // 0.945, inside is 0.5 and the factor is 0.5.
      const double inside = std::clamp((0.995 - r) / 0.1, 0.0, 1.0);
      crystal.at(x, y) *= static_cast<float>(inside * inside * (3 - 2 * inside));
    }
  }
  return canvas_from_mask(crystal, WHITE);
}

namespace {

// Type laid onto a picture: a mask of the lines, then filled.
Mask set_line(const Picture& picture, const TypeStyle& style, std::string_view text, int x, int top) {
  // Only the line's width is checked against the picture, not where it is placed.
  if (type_width(style, text) > picture.width()) {
    throw std::logic_error("picture: \"" + std::string(text) + "\" is wider than the picture");
  }
  Mask mask(picture.width(), picture.height());
  type_line(mask, style, text, x, top);
  return mask;
}

// A soft halo around the shapes of the mask, for type over busy ground.
void halo(Picture& picture, const Mask& shapes, Rgba colour, int grow, double softness, float opacity) {
  // The shapes are grown by grow pixels and then blurred. Callers fill the halo before the type
  // itself so the type stays on top.
  Mask around = shapes;
  mask_dilate(around, grow);
  mask_blur(around, softness);
  picture.fill(around, paint_solid(colour), opacity);
}

// A small six-armed flake as an ornament.
void ornament(Picture& picture, Vec2 centre, double radius, Rgba colour, float opacity = 1.0f) {
  picture.fill(snowflake_small_path(centre, radius), paint_solid(colour), opacity);
}

// A thin horizontal rule with a diamond at its middle.
void rule(Picture& picture, double y, double x0, double x1, Rgba colour) {
  const double middle = (x0 + x1) / 2;
  Path line;
  // Two segments leave a 9 px gap either side of the middle, where a diamond 8 px across sits.
  line.capsule({x0, y}, {middle - 9, y}, 0.6);
  line.capsule({middle + 9, y}, {x1, y}, 0.6);
  const Vec2 diamond[] = {{middle, y - 4}, {middle + 4, y}, {middle, y + 4}, {middle - 4, y}};
  line.polygon(diamond);
  picture.fill(line, paint_solid(colour));
}

// A heading with a flake on either side and a rule beneath.
int heading(Picture& picture, const Font& font, std::string_view text, int top) {
  const TypeStyle style{&font, Align::centre, 0};
  const int centre = picture.width() / 2;
  picture.fill(set_line(picture, style, text, centre, top), paint_solid(NAVY));
  const int width = type_width(style, text);
  // The flakes sit 16 px beyond each end of the text, at 0.55 of the line height.
  const double flake_y = top + type_line_height(style) * 0.55;
  ornament(picture, {centre - width / 2.0 - 16, flake_y}, 8, ICE);
  ornament(picture, {centre + width / 2.0 + 16, flake_y}, 8, ICE);
  const int below = top + type_line_height(style) + 6;
  rule(picture, below, 40, picture.width() - 40, ICE_LIGHT);
  // The next free top is 10 px below the rule, which itself is 6 px below the heading's line.
  return below + 10;
}

// A soft shadow of the shape, offset down and to the right.
void drop_shadow(Picture& picture, const Path& shape, Vec2 offset, double softness, float opacity) {
  // The whole shape is rasterised at the picture's size after being offset, then softened.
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
  // The shadow is laid first so the card scene covers all of it except the offset fringe.
  drop_shadow(picture, card, {3, 5}, 4, 0.35f);

  Picture scene(PANEL_WIDTH, PANEL_HEIGHT);
  scenery_night_valley(
      scene, {.horizon = 168, .ground = 202, .moon = {190, 104}, .moon_radius = 15, .stars = 136, .seed = 11});
  scenery_snowfall(scene, 0, 0, PANEL_WIDTH, PANEL_HEIGHT, 240, 12);
  // The scene is clipped to the card's rounded shape before being drawn, so nothing of it shows
  // outside the card.
  scene.clip(raster_fill(card, PANEL_WIDTH, PANEL_HEIGHT));
  picture.draw(scene, 0, 0);

  // A thin frost frame inset from the edge, as printed cards have.
  Path frame;
  // The frame is the band between two rounded rectangles 1.2 px apart, the inner one given the
  // flag true.
  frame.rounded_rect(LEFT + 6, TOP + 6, RIGHT - 6, BOTTOM - 6, CORNER - 4);
  frame.rounded_rect(LEFT + 7.2, TOP + 7.2, RIGHT - 7.2, BOTTOM - 7.2, CORNER - 5, true);
  picture.fill(frame, paint_solid(FROST), 0.7f);

  const Font wish_font = type_font(Face::serif_bold, 23);
  const Font season_font = type_font(Face::serif, 14);
  const Mask wish = set_line(picture, {&wish_font, Align::left, 0}, "warm wishes", 34, 26);
  const Mask season = set_line(picture, {&season_font, Align::left, 1}, "for a cold season", 36, 56);
  // Dark halos go down before the type so the lettering reads over the busy scene.
  halo(picture, wish, NAVY_DEEP, 2, 2.0, 0.8f);
  halo(picture, season, NAVY_DEEP, 2, 2.0, 0.8f);
  picture.fill(wish, paint_solid(WHITE));
  picture.fill(season, paint_solid(FROST));
  return picture.to_canvas();
}

OwnedCanvas picture_closing() {
  Picture picture(CLOSING_WIDTH, CLOSING_HEIGHT);
  constexpr double LEFT = 14, RIGHT = 178, TOP = 8, BOTTOM = 222;
  // The arch is a half circle of radius 82 across the full width, on top of straight sides down to
  // BOTTOM.
  const double radius = (RIGHT - LEFT) / 2;
  const Vec2 arch_centre{(LEFT + RIGHT) / 2, TOP + radius};
  auto arch = [&](double inset, bool hole) {
    std::vector<Vec2> points;
    constexpr int STEPS = 48;
    for (int i = 0; i <= STEPS; ++i) {
      // 49 points run from 180 to 0 degrees along the curve. The two bottom corners close the
      // outline.
      points.push_back(arch_centre + vec2_direction(180.0 - 180.0 * i / STEPS) * (radius - inset));
    }
    points.push_back({RIGHT - inset, BOTTOM - inset});
    points.push_back({LEFT + inset, BOTTOM - inset});
    Path path;
    path.polygon(points, hole);
    return path;
  };
  drop_shadow(picture, arch(0, false), {3, 5}, 4, 0.35f);
  // The frame is the ring between the arch and the arch inset by 5, shaded top to bottom.
  Path frame = arch(0, false);
  frame.append(arch(5, true));
  picture.fill(frame, paint_linear({0, TOP}, {0, BOTTOM}, {{0.0f, NAVY_LIGHT}, {1.0f, NAVY}}));

  Picture scene(CLOSING_WIDTH, CLOSING_HEIGHT);
  scenery_night_valley(
      scene,
      {.horizon = 150, .ground = 190, .moon = {arch_centre.x + 26, 62}, .moon_radius = 22, .stars = 96, .seed = 23});
  scenery_snowfall(scene, 0, 0, CLOSING_WIDTH, BOTTOM, 150, 24);
  // The scene is clipped to the 5 px inset arch so it sits just inside the frame.
  scene.clip(raster_fill(arch(5, false), CLOSING_WIDTH, CLOSING_HEIGHT));
  picture.draw(scene, 0, 0);
  // A highlight ring 1 px wide, between insets 6.5 and 7.5, just inside the scene's edge.
  Path glint = arch(6.5, false);
  glint.append(arch(7.5, true));
  picture.fill(glint, paint_solid(ICE_LIGHT), 0.6f);

  const int centre = CLOSING_WIDTH / 2;
  const Font thanks_font = type_font(Face::serif_bold, 24);
  const Font watching_font = type_font(Face::serif, 16);
  const Font goodbye_font = type_font(Face::sans_bold, 9);
  // The text sits below the arch's bottom at 222: two lines, a rule at 291, then the small
  // capitals.
  picture.fill(set_line(picture, {&thanks_font, Align::centre, 0}, "thank you", centre, 232), paint_solid(NAVY));
  picture.fill(set_line(picture, {&watching_font, Align::centre, 0}, "for watching", centre, 262),
               paint_solid(NAVY_LIGHT));
  rule(picture, 291, 40, CLOSING_WIDTH - 40, ICE_LIGHT);
  picture.fill(set_line(picture, {&goodbye_font, Align::centre, 2}, "SEE YOU NEXT WINTER", centre, 300),
               paint_solid(ICE_DARK));
  return picture.to_canvas();
}

OwnedCanvas picture_intro() {
  Picture picture(PANEL_WIDTH, PANEL_HEIGHT);
  const double centre = PANEL_WIDTH / 2.0;
  // A large pale crystal behind the title.
  picture.fill(snowflake_path({centre, 92}, 90, 90), paint_linear({0, 0}, {0, 184}, {{0.0f, FROST}, {1.0f, ICE_LIGHT}}),
               0.85f);

  const Font title_font = type_font(Face::sans_bold, 86);
  const TypeStyle title{&title_font, Align::centre, -2};
  // The title is centred on the panel with tracking −2. Its white halo is laid before the gradient
  // fill.
  const Mask name = set_line(picture, title, "tuk", static_cast<int>(centre), 34);
  halo(picture, name, WHITE, 4, 2.0, 1.0f);
  picture.fill(name, paint_linear({0, 50}, {0, 120}, {{0.0f, NAVY}, {1.0f, ICE_DARK}}));

  const Font subtitle_font = type_font(Face::serif, 17);
  const Mask subtitle =
      set_line(picture, {&subtitle_font, Align::centre, 1}, "a winter demo", static_cast<int>(centre), 150);
  halo(picture, subtitle, WHITE, 2, 1.5, 1.0f);
  picture.fill(subtitle, paint_solid(NAVY_LIGHT));
  rule(picture, 184, 52, PANEL_WIDTH - 52, ICE);

  // Snowy hills along the bottom, fading in from the left so that they do
  // not end in a hard edge beside the divider.
  Picture hills(PANEL_WIDTH, PANEL_HEIGHT);
  // The far hills come first, then the pines, then the nearer, whiter hills over the pines' bases.
  hills.fill(scenery_hills(PANEL_WIDTH, PANEL_HEIGHT, 226, 7, 0.8),
             paint_linear({0, 212}, {0, 256}, {{0.0f, ICE_LIGHT}, {1.0f, ICE}}));
  scenery_pine(hills, {58, 232}, 34, NAVY, WHITE);
  scenery_pine(hills, {74, 236}, 24, NAVY, WHITE);
  scenery_pine(hills, {196, 230}, 40, NAVY, WHITE);
  hills.fill(scenery_hills(PANEL_WIDTH, PANEL_HEIGHT, 244, 4, 2.6),
             paint_linear({0, 236}, {0, 256}, {{0.0f, WHITE}, {1.0f, FROST}}));
  Mask fade(PANEL_WIDTH, PANEL_HEIGHT);
  for (int y = 0; y < PANEL_HEIGHT; ++y) {
    for (int x = 0; x < PANEL_WIDTH; ++x) {
      // The fade runs from 0 at x = 0 to 1 from x = 28 on, so at x = 14 it is 0.5.
      fade.at(x, y) = std::min(1.0f, x / 28.0f);
    }
  }
  // The fade is applied to the hills layer alone before it is drawn, so the title above is
  // untouched.
  hills.clip(fade);
  picture.draw(hills, 0, 0);
  return picture.to_canvas();
}

OwnedCanvas picture_credits() {
  Picture picture(PANEL_WIDTH, PANEL_HEIGHT);
  const Font heading_font = type_font(Face::serif_bold, 26);
  const Font role_font = type_font(Face::sans_bold, 10);
  const Font name_font = type_font(Face::serif, 17);
  int top = heading(picture, heading_font, "credits", 4);
  const int centre = PANEL_WIDTH / 2;
  // Each entry is a role line in tracked capitals with the name 13 px below, and each takes 40 px.
  for (const char* role : {"CODE", "SOFTWARE RENDERER", "PICTURES", "MUSIC", "FILM"}) {
    picture.fill(set_line(picture, {&role_font, Align::centre, 2}, role, centre, top), paint_solid(ICE_DARK));
    picture.fill(set_line(picture, {&name_font, Align::centre, 0}, "the tuk team", centre, top + 13),
                 paint_solid(NAVY));
    top += 40;
  }
  return picture.to_canvas();
}

OwnedCanvas picture_greetings() {
  Picture picture(PANEL_WIDTH, PANEL_HEIGHT);
  const Font heading_font = type_font(Face::serif_bold, 26);
  const Font body_font = type_font(Face::serif, 14);
  const Font close_font = type_font(Face::serif_bold, 15);
  // The 2 extra pixels add space below the heading's rule.
  int top = heading(picture, heading_font, "greetings", 4) + 2;
  const int centre = PANEL_WIDTH / 2;
  const TypeStyle body{&body_font, Align::centre, 0};
  // The empty string still advances top by 19, leaving a blank line.
  for (const char* line : {"to everyone who makes demos:", "", "the coders up until dawn,", "the pixel artists,",
                           "the musicians and their trackers,", "the organisers who find a hall,",
                           "a big screen and a plug,", "and every crowd that cheers", "a first effect."}) {
    picture.fill(set_line(picture, body, line, centre, top), paint_solid(NAVY_LIGHT));
    top += 19;
  }
  top += 8;
  const TypeStyle close{&close_font, Align::centre, 0};
  constexpr std::string_view CLOSING_LINE = "keep the scene warm!";
  picture.fill(set_line(picture, close, CLOSING_LINE, centre, top), paint_solid(NAVY));
  // The flakes are set 11 px beyond each end of the closing line, 10 px below its top.
  const double reach = type_width(close, CLOSING_LINE) / 2.0 + 11;
  ornament(picture, {centre - reach, top + 10.0}, 5, ICE);
  ornament(picture, {centre + reach, top + 10.0}, 5, ICE);
  return picture.to_canvas();
}

OwnedCanvas picture_icon(int size) {
  const double s = size;
  Picture picture(size, size);
  Path tile;
  // The tile is inset 3% on every side, with corners of 20% of the size.
  tile.rounded_rect(s * 0.03, s * 0.03, s * 0.97, s * 0.97, s * 0.2);
  picture.fill(tile, paint_linear({0, 0}, {0, s}, {{0.0f, NAVY_LIGHT}, {1.0f, NAVY_DEEP}}));
  // Moonlight behind the crystal, brightest at its heart.
  Mask glow = raster_fill(tile, size, size);
  picture.fill(glow,
               paint_radial({s / 2, s / 2}, s * 0.5, {{0.0f, rgb(0x6FA3D0, 0.55f)}, {1.0f, rgb(0x6FA3D0, 0.0f)}}));
  const Vec2 centre{s / 2, s / 2};
  // Sizes below 128, such as the 48 px icon, use the simpler small flake.
  const Path crystal = size >= 128 ? snowflake_path(centre, s * 0.4) : snowflake_small_path(centre, s * 0.4);
  Mask shine = raster_fill(crystal, size, size);
  // The blur scales with the size: sigma 4 at 256 and 0.75 at 48.
  mask_blur(shine, s / 64);
  // The blurred shine goes under the sharp white crystal.
  picture.fill(shine, paint_solid(ICE_LIGHT), 0.8f);
  picture.fill(crystal, paint_solid(WHITE));
  return picture.to_canvas();
}
