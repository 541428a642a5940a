#include "app/scene.h"

#include "app/demo.h"
#include "app/snow.h"
#include "app/texture.h"
#include "app/timer.h"
#include "assets/asset.h"
#include "assets/image.h"
#include "canvas/blit.h"

#include <array>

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

// Assigning releases the replaced picture's pixels.
void show_picture(const char* name, int32_t x, int32_t y) {
  scene_picture = OwnedCanvas(image_load_png(asset_load(asset_source, name)));
  scene_picture_x = x;
  scene_picture_y = y;
}

}  // namespace

void scene_setup() {
  image_load_texture(snow_texture, asset_load(asset_source, "snow.png"));
  snow_init(snow_flakes, snow_texture.texture);
  scene_picture = OwnedCanvas(image_load_png(asset_load(asset_source, "intro.png")));
  scene_scroller = OwnedCanvas(image_load_png(asset_load(asset_source, "scroll.png")));
  scene_picture_x = FIRST_PICTURE_X;
  scene_picture_y = FIRST_PICTURE_Y;
}

void scene_frame() {
  scene_advance(frame_timer.delta);
  scene_paint_background();
  scene_draw_picture();
  scene_draw_snowfall();
  scene_draw_scroller();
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
  for (int32_t y = 0; y < HEIGHT; ++y) {
    canvas_hline(screen_canvas, 0, y, DIVIDER_X, GREY);
    canvas_hline(screen_canvas, DIVIDER_X + 1, y, WIDTH, WHITE);
  }
  canvas_vline(screen_canvas, DIVIDER_X, 0, HEIGHT, BLACK);
}

void scene_draw_picture() { canvas_blit_at(screen_canvas, scene_picture.get(), scene_picture_x, scene_picture_y); }

void scene_draw_snowfall() { snow_draw(snow_flakes, nullptr, SNOW_DEPTH); }

void scene_draw_scroller() {
  const auto first_row = static_cast<int32_t>(scene_scroll_pos);
  canvas_blit(screen_canvas, scene_scroller.get(), SCROLLER_X, 0, 0, first_row, SCROLLER_WIDTH, SCROLLER_HEIGHT, WHITE,
              false);
}
