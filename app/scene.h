#pragma once

#include "app/snow.h"
#include "app/texture.h"
#include "canvas/canvas.h"

#include <array>
#include <cstdint>
#include <memory>

// The first 100 seconds: a grey left half under a vertical scroller, a white
// right half whose picture changes every 20 seconds, a black divider between
// them and the snowfall over the left.

// A decoded picture, never changed once decoded: copies of a scene share it.
using ScenePicture = std::shared_ptr<const OwnedCanvas>;

// The current picture blended onto white once, when it was shown, for a
// picture lying wholly on the white half (see scene_show_picture); made for
// the picture at `source` of that size at (x, y).
struct PictureOnWhite {
  ScenePicture pixels;
  const uint32_t* source = nullptr;
  int32_t width = 0, height = 0, x = 0, y = 0;
};

// Everything the scenes keep from one frame to the next. A plain value: a
// copy holds the show at its moment.
struct Scene {
  ScenePicture picture;  // shown in the right half
  int32_t picture_x = 0;
  int32_t picture_y = 0;
  PictureOnWhite picture_on_white;
  ScenePicture scroller;
  float scroll_pos = 0;  // first scroller row shown
  int32_t stage = 0;     // picture changes made so far, 0 to 4
  std::array<Snowflake, SNOW_FLAKE_COUNT> snow_flakes{};
  SnowRandom snow_random = SNOW_RANDOM_START;
  TextureAsset snow_texture;
};

// Loads the snow texture, starts the flakes and decodes the first picture and
// the scroller.
void scene_setup(Scene& scene);

// Shows the picture at (x, y) of the screen from the next frame on, in place
// of the current one. Pictures change through here only: it also readies the
// picture as scene_draw_picture copies it.
void scene_show_picture(Scene& scene, OwnedCanvas picture, int32_t x, int32_t y);

// Makes the picture changes that the running time t has passed since the
// last frame, lets the flakes fall and the scroller rise by dt seconds.
void scene_advance(Scene& scene, float t, float dt);

// The drawing steps; they change nothing but the screen.
// The grey left half, the black divider and the white right half, but for
// where the picture goes when it lies wholly on the white.
void scene_paint_background(const Scene& scene);
// The current picture onto the right half: blended onto the white, which a
// picture lying wholly on it had blended once when it was shown and is now
// copied.
void scene_draw_picture(const Scene& scene);
// The flakes over the left half.
void scene_draw_snowfall(const Scene& scene);
// The scroller's window, blended over everything.
void scene_draw_scroller(const Scene& scene);

// The drawing steps by name, in the order scene_frame draws them.
struct SceneStep {
  const char* name;
  void (*draw)(const Scene& scene);
};
inline constexpr std::array<SceneStep, 4> SCENE_STEPS{{
    {"background", scene_paint_background},
    {"picture", scene_draw_picture},
    {"snowfall", scene_draw_snowfall},
    {"scroller", scene_draw_scroller},
}};

// The frame for running time t, dt seconds after the last one, into
// screen_canvas: scene_advance, then each drawing step in its order through
// draw_step(step, scene), which draws it with step.draw(scene) (and may time
// it, or leave it out to move the scenes on without drawing).
template <typename DrawStep>
void scene_frame(Scene& scene, float t, float dt, DrawStep&& draw_step) {
  scene_advance(scene, t, dt);
  for (const SceneStep& step : SCENE_STEPS) {
    draw_step(step, static_cast<const Scene&>(scene));
  }
}

// The frame with every step drawn.
void scene_frame(Scene& scene, float t, float dt);
