/*
 * Starts the subsystems in a fixed order and wraps the templated show_step so that each scene step
 * is simply drawn.
 */
#include "app/show.h"

#include "app/data_files.h"
#include "app/music.h"
#include "assets/asset.h"
#include "canvas/canvas.h"
#include "render/render.h"

Show show_start(const ShowSettings& settings) {
  canvas_screen_init();
  sr_init();  // takes a copy of screen_canvas as its target
  canvas_screen_clear();
  if (settings.present != nullptr) {
    settings.present();
  }
  sr_enable(SR_TEXTURE);
  sr_enable(SR_RESERVED_1002);
  if (settings.music) {
    music_start(asset_load(asset_source, MUSIC_FILE));
    music_resume();
  }
  if (settings.prepare_film) {
    settings.prepare_film();
  }
  Show show;
  if (settings.fps > 0) {
    show.clock = show_clock_virtual(settings.fps);
  } else {
    show.clock = show_clock_live();
    // Started here, just before scene_setup, so the live timer's first tick also covers the
    // set-up; any fps not above 0, negative included, takes this branch.
    timer_start(show.clock.frame_timer);
  }
  scene_setup(show.scene);
  return show;
}

bool show_step(Show& show) {
  return show_step(show, [](const SceneStep& step, const Scene& scene) { step.draw(scene); });
}
