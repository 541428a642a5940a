#include "app/scene.h"

#include "app/demo.h"
#include "app/snow.h"
#include "app/texture.h"
#include "app/timer.h"
#include "assets/asset.h"
#include "assets/image.h"
#include "canvas/blit.h"

#include <array>
#include <utility>

OwnedCanvas scene_picture;
int32_t scene_picture_x = 0;
int32_t scene_picture_y = 0;
OwnedCanvas scene_scroller;
float scene_scroll_pos = 0;
int32_t scene_stage = 0;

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
    {20.0f, "creds.png", 265, 128},
    {40.0f, "greets.png", 265, 128},
    {60.0f, "card.png", 265, 128},
    {80.0f, "right.png", 320, 64},
}};

void show_picture(const char* name, int32_t x, int32_t y) {
  scene_show_picture(OwnedCanvas(image_load_png(asset_load(asset_source, name))), x, y);
}

// The picture blended onto white once, when it is shown. A blended pixel
// depends only on the picture's pixel and the one beneath, and beneath a
// picture lying wholly on the white half is white in every frame: so a frame
// copies these pixels instead of painting white and blending over it.
struct PictureOnWhite {
  OwnedCanvas pixels;
  const uint32_t* source = nullptr;  // the pixels of the picture it was made from
  int32_t width = 0, height = 0, x = 0, y = 0;
};
PictureOnWhite picture_on_white;

bool lies_on_white(const Canvas& picture, int32_t x, int32_t y) {
  return picture.pixels != nullptr && x > DIVIDER_X && y >= 0 && picture.width <= WIDTH - x &&
         picture.height <= HEIGHT - y;
}

// The blend made for the picture on the screen now, or null.
const Canvas* current_picture_on_white() {
  const Canvas& picture = scene_picture.get();
  const PictureOnWhite& made = picture_on_white;
  const bool current = made.pixels->pixels != nullptr && made.source == picture.pixels && made.width == picture.width &&
                       made.height == picture.height && made.x == scene_picture_x && made.y == scene_picture_y;
  return current ? &made.pixels.get() : nullptr;
}

}  // namespace

void scene_setup() {
  image_load_texture(snow_texture, asset_load(asset_source, "snow.png"));
  snow_init(snow_flakes, snow_texture.texture);
  show_picture("intro.png", FIRST_PICTURE_X, FIRST_PICTURE_Y);
  scene_scroller = OwnedCanvas(image_load_png(asset_load(asset_source, "scroll.png")));
}

void scene_show_picture(OwnedCanvas picture, int32_t x, int32_t y) {
  picture_on_white = PictureOnWhite{};
  if (lies_on_white(picture.get(), x, y)) {
    OwnedCanvas on_white(canvas_create(picture->width, picture->height));
    if (on_white->pixels != nullptr) {
      canvas_fill(on_white.get(), WHITE);
      canvas_blit_at(on_white.get(), picture.get(), 0, 0);
      picture_on_white = {std::move(on_white), picture->pixels, picture->width, picture->height, x, y};
    }
  }
  scene_picture = std::move(picture);  // releases the replaced picture's pixels
  scene_picture_x = x;
  scene_picture_y = y;
}

void scene_frame() {
  scene_advance(frame_timer.delta);
  for (const SceneStep& step : SCENE_STEPS) {
    step.draw();
  }
}

void scene_advance(float dt) {
  const float t = running_time;
  // Tested one after another, so a frame that jumps past several thresholds
  // makes every change in turn.
  for (std::size_t i = 0; i < STAGES.size(); ++i) {
    if (t > STAGES[i].after && scene_stage == static_cast<int32_t>(i)) {
      scene_stage = static_cast<int32_t>(i) + 1;
      show_picture(STAGES[i].picture, STAGES[i].x, STAGES[i].y);
    }
  }
  snow_update(snow_flakes, dt);
  scene_scroll_pos += dt * SCROLL_ROWS_PER_SECOND;
}

void scene_paint_background() {
  const Canvas* on_white = current_picture_on_white();
  // Row by row, the divider's pixel with its row: painted down its column
  // after the rows, each would be a store to a line no longer in the cache.
  for (int32_t y = 0; y < HEIGHT; ++y) {
    canvas_hline(screen_canvas, 0, y, DIVIDER_X, GREY);
    canvas_put_pixel(screen_canvas, DIVIDER_X, y, BLACK);
    if (on_white != nullptr && y >= scene_picture_y && y < scene_picture_y + on_white->height) {
      canvas_hline(screen_canvas, DIVIDER_X + 1, y, scene_picture_x, WHITE);
      canvas_hline(screen_canvas, scene_picture_x + on_white->width, y, WIDTH, WHITE);
    } else {
      canvas_hline(screen_canvas, DIVIDER_X + 1, y, WIDTH, WHITE);
    }
  }
}

void scene_draw_picture() {
  const Canvas* on_white = current_picture_on_white();
  canvas_blit_at(screen_canvas, on_white != nullptr ? *on_white : scene_picture.get(), scene_picture_x,
                 scene_picture_y);
}

void scene_draw_snowfall() { snow_draw(snow_flakes, nullptr, SNOW_DEPTH); }

void scene_draw_scroller() {
  const auto first_row = static_cast<int32_t>(scene_scroll_pos);
  canvas_blit(screen_canvas, scene_scroller.get(), SCROLLER_X, 0, 0, first_row, SCROLLER_WIDTH, SCROLLER_HEIGHT, WHITE,
              false);
}
