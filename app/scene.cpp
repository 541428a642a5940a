#include "app/scene.h"

#include "app/data_files.h"
#include "assets/asset.h"
#include "assets/image.h"
#include "canvas/blit.h"

#include <array>
#include <utility>

namespace {

constexpr uint32_t GREY = canvas_pack(128, 128, 128, 255);
constexpr uint32_t WHITE = canvas_pack(255, 255, 255, 255);
constexpr uint32_t BLACK = canvas_pack(0, 0, 0, 255);

constexpr int32_t DIVIDER_X = 256;
constexpr float SNOW_DEPTH = 8.0f;
constexpr float SCROLL_ROWS_PER_SECOND = 15.0f;
constexpr int32_t SCROLLER_X = 5;
constexpr int32_t SCROLLER_WIDTH = 256;
constexpr int32_t SCROLLER_HEIGHT = 384;

constexpr int32_t FIRST_PICTURE_X = 265;
constexpr int32_t FIRST_PICTURE_Y = 128;

struct Stage {
  float after;  // seconds of running time that must be exceeded
  const char* picture;
  int32_t x;
  int32_t y;
};

// The picture that each change brings, in order.
constexpr std::array<Stage, 4> STAGES{{
    {20.0f, CREDITS_PICTURE, 265, 128},
    {40.0f, GREETINGS_PICTURE, 265, 128},
    {60.0f, CARD_PICTURE, 265, 128},
    {80.0f, CLOSING_PICTURE, 320, 64},
}};

OwnedCanvas load_picture(const char* name) { return OwnedCanvas(image_load_png(asset_load(asset_source, name))); }

// A scene not yet set up has no pictures: it draws none.
const Canvas& canvas_of(const ScenePicture& picture) {
  static const Canvas none;
  return picture ? picture->get() : none;
}

bool lies_on_white(const Canvas& picture, int32_t x, int32_t y) {
  return picture.pixels != nullptr && x > DIVIDER_X && y >= 0 && picture.width <= WIDTH - x &&
         picture.height <= HEIGHT - y;
}

// The blend made for the picture on the screen now, or null.
const Canvas* current_picture_on_white(const Scene& scene) {
  const Canvas& picture = canvas_of(scene.picture);
  const PictureOnWhite& made = scene.picture_on_white;
  const bool current = made.pixels != nullptr && made.source == picture.pixels && made.width == picture.width &&
                       made.height == picture.height && made.x == scene.picture_x && made.y == scene.picture_y;
  return current ? &made.pixels->get() : nullptr;
}

}  // namespace

void scene_setup(Scene& scene) {
  texture_load(scene.snow_texture, asset_load(asset_source, SNOW_PICTURE));
  snow_init(scene.snow_flakes, scene.snow_texture.texture, scene.snow_random);
  scene_show_picture(scene, load_picture(INTRO_PICTURE), FIRST_PICTURE_X, FIRST_PICTURE_Y);
  scene.scroller = std::make_shared<const OwnedCanvas>(load_picture(SCROLLER_PICTURE));
}

// The picture blended onto white once, when it is shown. A blended pixel
// depends only on the picture's pixel and the one beneath, and beneath a
// picture lying wholly on the white half is white in every frame: so a frame
// copies these pixels instead of painting white and blending over it.
void scene_show_picture(Scene& scene, OwnedCanvas picture, int32_t x, int32_t y) {
  scene.picture_on_white = PictureOnWhite{};
  if (lies_on_white(picture.get(), x, y)) {
    OwnedCanvas on_white(canvas_create(picture->width, picture->height));
    if (on_white->pixels != nullptr) {
      canvas_fill(on_white.get(), WHITE);
      canvas_blit_at(on_white.get(), picture.get(), 0, 0);
      scene.picture_on_white = {std::make_shared<const OwnedCanvas>(std::move(on_white)),
                                picture->pixels,
                                picture->width,
                                picture->height,
                                x,
                                y};
    }
  }
  // The replaced picture's pixels go with the last copy of the scene that shows it.
  scene.picture = std::make_shared<const OwnedCanvas>(std::move(picture));
  scene.picture_x = x;
  scene.picture_y = y;
}

void scene_frame(Scene& scene, float t, float dt) {
  scene_frame(scene, t, dt, [](const SceneStep& step, const Scene& drawn) { step.draw(drawn); });
}

void scene_advance(Scene& scene, float t, float dt) {
  // Tested one after another, so a frame that jumps past several thresholds
  // makes every change in turn.
  for (std::size_t i = 0; i < STAGES.size(); ++i) {
    if (t > STAGES[i].after && scene.stage == static_cast<int32_t>(i)) {
      scene.stage = static_cast<int32_t>(i) + 1;
      scene_show_picture(scene, load_picture(STAGES[i].picture), STAGES[i].x, STAGES[i].y);
    }
  }
  snow_update(scene.snow_flakes, dt, scene.snow_random);
  scene.scroll_pos += dt * SCROLL_ROWS_PER_SECOND;
}

void scene_paint_background(const Scene& scene) {
  const Canvas* on_white = current_picture_on_white(scene);
  // Row by row, the divider's pixel with its row: painted down its column
  // after the rows, each would be a store to a line no longer in the cache.
  for (int32_t y = 0; y < HEIGHT; ++y) {
    canvas_hline(screen_canvas, 0, y, DIVIDER_X, GREY);
    canvas_put_pixel(screen_canvas, DIVIDER_X, y, BLACK);
    if (on_white != nullptr && y >= scene.picture_y && y < scene.picture_y + on_white->height) {
      canvas_hline(screen_canvas, DIVIDER_X + 1, y, scene.picture_x, WHITE);
      canvas_hline(screen_canvas, scene.picture_x + on_white->width, y, WIDTH, WHITE);
    } else {
      canvas_hline(screen_canvas, DIVIDER_X + 1, y, WIDTH, WHITE);
    }
  }
}

void scene_draw_picture(const Scene& scene) {
  const Canvas* on_white = current_picture_on_white(scene);
  canvas_blit_at(screen_canvas, on_white != nullptr ? *on_white : canvas_of(scene.picture), scene.picture_x,
                 scene.picture_y);
}

void scene_draw_snowfall(const Scene& scene) { snow_draw(scene.snow_flakes, nullptr, SNOW_DEPTH); }

void scene_draw_scroller(const Scene& scene) {
  const auto first_row = static_cast<int32_t>(scene.scroll_pos);
  canvas_blit(screen_canvas, canvas_of(scene.scroller), SCROLLER_X, 0, 0, first_row, SCROLLER_WIDTH, SCROLLER_HEIGHT,
              WHITE, false);
}
