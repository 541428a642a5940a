// tuk_stills OUTPUT_DIRECTORY: stills of the show for the README, made by the
// demo's own code from the data set in data/ (run it from the repository
// root). The scenes are stepped frame by frame at 25 frames a second and
// captured once in each picture's stage; with a frame of the closing film they
// make "strip.png", and the first stage is also written whole as "screenshot.png".

#include "app/demo.h"
#include "app/scene.h"
#include "app/timer.h"
#include "canvas/canvas.h"
#include "render/render.h"
#include "tools/datagen/files.h"
#include "tools/datagen/picture.h"
#include "tools/datagen/png_writer.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr float FRAME_SECONDS = 0.04f;
// One moment in each twenty-second stage of the right half.
constexpr float STAGE_TIMES[] = {14.0f, 31.0f, 47.0f, 66.0f, 93.0f};
constexpr double FILM_TIME = 9.2;
constexpr int THUMB_WIDTH = 168;
constexpr int THUMB_HEIGHT = 126;
constexpr int STRIP_GAP = 4;

OwnedCanvas copy_of(const Canvas& canvas) {
  OwnedCanvas copy(canvas_create(canvas.width, canvas.height));
  std::memcpy(copy->pixels, canvas.pixels, static_cast<std::size_t>(canvas.width) * canvas.height * 4);
  return copy;
}

// The frame of the film at the time, decoded by GStreamer as the demo's finale does.
OwnedCanvas film_frame(const char* path, double seconds) {
  gst_init(nullptr, nullptr);
  const std::string description =
      std::string("filesrc location=\"") + path +
      "\" ! avidemux ! jpegdec ! videoconvert ! video/x-raw,format=BGRx ! appsink name=frames";
  GstElement* pipeline = gst_parse_launch(description.c_str(), nullptr);
  if (pipeline == nullptr) {
    throw std::runtime_error("stills: cannot build the film pipeline");
  }
  GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "frames");
  gst_element_set_state(pipeline, GST_STATE_PAUSED);
  gst_element_get_state(pipeline, nullptr, nullptr, GST_CLOCK_TIME_NONE);
  gst_element_seek_simple(pipeline, GST_FORMAT_TIME,
                          static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                          static_cast<gint64>(seconds * GST_SECOND));
  gst_element_get_state(pipeline, nullptr, nullptr, GST_CLOCK_TIME_NONE);
  GstSample* sample = gst_app_sink_try_pull_preroll(GST_APP_SINK(sink), 10 * GST_SECOND);
  if (sample == nullptr) {
    throw std::runtime_error(std::string("stills: no picture from ") + path);
  }
  GstVideoInfo info;
  gst_video_info_from_caps(&info, gst_sample_get_caps(sample));
  GstMapInfo map;
  gst_buffer_map(gst_sample_get_buffer(sample), &map, GST_MAP_READ);
  OwnedCanvas frame(canvas_create(GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info)));
  for (int y = 0; y < frame->height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(map.data + y * GST_VIDEO_INFO_PLANE_STRIDE(&info, 0));
    for (int x = 0; x < frame->width; ++x) {
      canvas_put_pixel(frame.get(), x, y, row[x] | 0xFF000000u);
    }
  }
  gst_buffer_unmap(gst_sample_get_buffer(sample), &map);
  gst_sample_unref(sample);
  gst_object_unref(sink);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  return frame;
}

// The stills side by side, each reduced to a thumbnail, on a white ground.
OwnedCanvas strip_of(const std::vector<OwnedCanvas>& stills) {
  const int count = static_cast<int>(stills.size());
  OwnedCanvas strip(canvas_create(count * THUMB_WIDTH + (count - 1) * STRIP_GAP, THUMB_HEIGHT));
  canvas_fill(strip.get(), canvas_pack(255, 255, 255, 255));
  OwnedCanvas thumb(canvas_create(THUMB_WIDTH, THUMB_HEIGHT));
  for (int i = 0; i < count; ++i) {
    picture_reduce(stills[static_cast<std::size_t>(i)].get(), thumb.get());
    for (int y = 0; y < THUMB_HEIGHT; ++y) {
      std::memcpy(strip->pixels + y * strip->width + i * (THUMB_WIDTH + STRIP_GAP), thumb->pixels + y * THUMB_WIDTH,
                  THUMB_WIDTH * 4);
    }
  }
  return strip;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIRECTORY   (run from the repository root)\n", argv[0]);
    return 2;
  }
  try {
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);
    // The start-up of the demo's main function, without window or sound.
    canvas_screen_init();
    sr_init();
    sr_enable(SR_TEXTURE);
    sr_enable(SR_RESERVED_1002);
    scene_setup();

    std::vector<OwnedCanvas> stills;
    frame_timer.delta = FRAME_SECONDS;
    for (float moment : STAGE_TIMES) {
      while (running_time < moment) {
        running_time += frame_timer.delta;
        scene_frame();
      }
      stills.push_back(copy_of(screen_canvas));
    }
    stills.push_back(film_frame("data/dance.avi", FILM_TIME));
    write_file(out / "screenshot.png", png_encode(stills.front().get()));
    write_file(out / "strip.png", png_encode(strip_of(stills).get()));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tuk_stills: %s\n", error.what());
    return 1;
  }
  return 0;
}
