/*
 * Adds each frame's timer delta to the shared running time, then draws and presents a scene or,
 * from VIDEO_START_TIME on, hands over to the finale.
 */
#include "app/demo.h"

#include "app/present.h"
#include "app/scene.h"
#include "app/timer.h"
#include "app/video.h"
#include "canvas/canvas.h"

float running_time = 0;

void demo_frame(VideoPlayer& video) {
  demo_frame(video, [](VideoPlayer& player) { video_finale(player); });
}

void demo_frame(VideoPlayer& video, DemoFinale finale) {
  timer_tick(frame_timer);
  running_time += frame_timer.delta;
  if (running_time >= VIDEO_START_TIME) {
    finale(video);
    return;
  }
  scene_frame();
  canvas_present();
}
