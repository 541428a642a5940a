#include "platform/media.h"

#include "platform/gst_film_planes.h"
#include "platform/gst_pointer.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <memory>
#include <vector>

struct MediaPlayer {
  GstPointer<GstElement> pipeline;  // a playbin; null when it could not be built
  GstPointer<GstElement> video_sink;
  GstPointer<GstBus> bus;
  MediaVideoOutput output{};
  std::vector<uint32_t> picture;  // the last picture converted: 0xFFRRGGBB, bytes B, G, R, x
  bool failed = true;             // an error ends every wait at once from then on
  std::string error;              // the first error's message

  MediaPlayer() = default;
  MediaPlayer(const MediaPlayer&) = delete;
  MediaPlayer& operator=(const MediaPlayer&) = delete;
  ~MediaPlayer() {
    if (pipeline) {
      gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    }
  }
};

namespace {

constexpr GstClockTime PULL_TIMEOUT = 10 * GST_MSECOND;
constexpr GstClockTime PREROLL_TIMEOUT = 30 * GST_SECOND;
// How long the reason for a failed state change may follow it.
constexpr GstClockTime ERROR_WAIT = 200 * GST_MSECOND;

// The default audio output when asked for and one works, otherwise a sink
// that throws the samples away in real time, so that a machine without sound
// (or a muted run) still plays the video at its own pace.
GstPointer<GstElement> make_audio_sink(MediaAudio audio) {
  GstPointer<GstElement> sink = audio == MediaAudio::output ? make_gst_element("autoaudiosink") : nullptr;
  if (sink) {
    const bool works = gst_element_set_state(sink.get(), GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
    gst_element_set_state(sink.get(), GST_STATE_NULL);
    if (works) {
      return sink;
    }
  }
  sink = make_gst_element("fakesink");
  if (sink) {
    g_object_set(sink.get(), "sync", TRUE, nullptr);
  }
  return sink;
}

GstPointer<GstElement> make_video_sink() {
  GstPointer<GstElement> sink = make_gst_element("appsink");
  if (!sink) {
    return sink;
  }
  // The decoder's planes: our own conversion makes the pixels.
  GstCaps* caps = gst_caps_from_string(GST_FILM_PLANE_CAPS);
  // Keep only the newest pictures when the presentation falls behind, so the
  // sound never waits for the screen.
  g_object_set(sink.get(), "caps", caps, "max-buffers", 2u, "drop", TRUE, "sync", TRUE, nullptr);
  gst_caps_unref(caps);
  return sink;
}

void present_sample(MediaPlayer& player, GstSample* sample) {
  if (!player.output.present) {
    return;
  }
  GstVideoInfo info;
  if (!gst_video_info_from_caps(&info, gst_sample_get_caps(sample))) {
    return;
  }
  GstVideoFrame frame;
  if (!gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) {
    return;
  }
  const int width = GST_VIDEO_FRAME_WIDTH(&frame);
  const int height = GST_VIDEO_FRAME_HEIGHT(&frame);
  player.picture.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  film_picture_convert(gst_film_planes(frame), width, height, player.picture);
  gst_video_frame_unmap(&frame);
  player.output.present(reinterpret_cast<const uint8_t*>(player.picture.data()), width, height, width * 4);
}

void fail(MediaPlayer& player, const std::string& why) {
  player.failed = true;
  if (player.error.empty()) {
    player.error = why;
  }
}

// Takes an end-of-stream or error message off the bus, waiting up to `timeout`.
// Returns true when the playback is over.
bool playback_finished(MediaPlayer& player, GstClockTime timeout) {
  GstMessagePointer message(gst_bus_timed_pop_filtered(
      player.bus.get(), timeout, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
  if (!message) {
    return false;
  }
  if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR) {
    fail(player, gst_describe_error(message.get(), false));
  }
  return true;
}

}  // namespace

MediaPlayerHandle media_open(const char* path, MediaAudio audio) {
  auto player = std::make_unique<MediaPlayer>();
  if (!gst_start()) {
    player->error = "GStreamer cannot start";
    return MediaPlayerHandle(player.release());
  }
  std::unique_ptr<gchar, decltype(&g_free)> uri(gst_filename_to_uri(path, nullptr), g_free);
  GstPointer<GstElement> pipeline = make_gst_element("playbin");
  GstPointer<GstElement> video_sink = make_video_sink();
  GstPointer<GstElement> audio_sink = make_audio_sink(audio);
  if (!uri || !pipeline || !video_sink || !audio_sink) {
    player->error = "a GStreamer element is missing";
    return MediaPlayerHandle(player.release());
  }
  g_object_set(pipeline.get(), "uri", uri.get(), "video-sink", video_sink.get(), "audio-sink", audio_sink.get(),
               nullptr);
  player->bus.reset(gst_element_get_bus(pipeline.get()));
  player->pipeline = std::move(pipeline);
  player->video_sink = std::move(video_sink);

  gst_element_set_state(player->pipeline.get(), GST_STATE_PAUSED);
  const GstStateChangeReturn preroll = gst_element_get_state(player->pipeline.get(), nullptr, nullptr, PREROLL_TIMEOUT);
  player->failed = false;
  if (preroll == GST_STATE_CHANGE_FAILURE || preroll == GST_STATE_CHANGE_ASYNC) {
    GstMessagePointer error(gst_bus_timed_pop_filtered(player->bus.get(), ERROR_WAIT, GST_MESSAGE_ERROR));
    fail(*player, error ? gst_describe_error(error.get(), false) : "no picture within 30 s");
  }
  return MediaPlayerHandle(player.release());
}

void media_close(MediaPlayer* player) { std::unique_ptr<MediaPlayer> closing(player); }

void media_set_video_output(MediaPlayer* player, MediaVideoOutput output) { player->output = output; }

void media_rewind(MediaPlayer* player) {
  if (player->failed) {
    return;
  }
  gst_element_seek_simple(player->pipeline.get(), GST_FORMAT_TIME,
                          static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), 0);
}

void media_run(MediaPlayer* player) {
  if (player->failed) {
    return;
  }
  if (gst_element_set_state(player->pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    GstMessagePointer error(gst_bus_timed_pop_filtered(player->bus.get(), ERROR_WAIT, GST_MESSAGE_ERROR));
    fail(*player, error ? gst_describe_error(error.get(), false) : "it would not play");
  }
}

void media_wait_for_completion(MediaPlayer* player) {
  auto* sink = GST_APP_SINK(player->video_sink.get());
  while (!player->failed) {
    GstSample* sample = gst_app_sink_try_pull_sample(sink, PULL_TIMEOUT);
    if (sample) {
      present_sample(*player, sample);
      gst_sample_unref(sample);
    }
    if (player->output.pump) {
      player->output.pump();
    }
    // Once the picture stream has ended, pulling returns at once: wait on the bus instead.
    const GstClockTime bus_timeout = gst_app_sink_is_eos(sink) ? PULL_TIMEOUT : 0;
    if (playback_finished(*player, bus_timeout)) {
      return;
    }
  }
}

bool media_failed(const MediaPlayer* player) { return player->failed; }

std::string media_error(const MediaPlayer* player) { return player->failed ? player->error : std::string(); }
