#include "platform/film_frames.h"

#include "platform/gst_film_planes.h"
#include "platform/gst_pointer.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

namespace {

// Where each decoded stream goes as it appears: the wanted kind into `bin`,
// every other into a sink that drops it. (A decoding bin, not playbin: playbin
// also tries the machine's video sinks, and some of those start display
// systems of their own.)
struct StreamRouting {
  GstElement* pipeline = nullptr;
  GstElement* bin = nullptr;
  const char* kind = "";  // caps name prefix: "video/" or "audio/"
  std::atomic<bool> all_streams_seen{false};
};

}  // namespace

struct FilmFrames {
  std::unique_ptr<StreamRouting> routing;
  GstPointer<GstElement> pipeline;
  GstPointer<GstElement> sink;
  GstPointer<GstBus> bus;
  int width = 0;
  int height = 0;
  uint64_t length = 0;
  std::vector<uint32_t> picture;  // the picture reached last; empty before the first
  GstSamplePointer next;          // the decoded picture after it, not reached yet
  bool ended = false;             // no picture after `next`
  bool failed = false;

  FilmFrames() = default;
  FilmFrames(const FilmFrames&) = delete;
  FilmFrames& operator=(const FilmFrames&) = delete;
  ~FilmFrames() {
    if (pipeline) {
      gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    }
  }
};

namespace {

constexpr GstClockTime PREROLL_TIMEOUT = 30 * GST_SECOND;
constexpr GstClockTime POLL_TIMEOUT = 20 * GST_MSECOND;
constexpr GstClockTime ERROR_WAIT = 200 * GST_MSECOND;

void route_stream(GstElement*, GstPad* pad, gpointer data) {
  auto& routing = *static_cast<StreamRouting*>(data);
  GstCaps* caps = gst_pad_get_current_caps(pad);
  if (!caps) {
    caps = gst_pad_query_caps(pad, nullptr);
  }
  const bool wanted = !gst_caps_is_empty(caps) &&
                      g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)), routing.kind);
  gst_caps_unref(caps);
  GstPointer<GstPad> target(gst_element_get_static_pad(routing.bin, "sink"));
  if (wanted && !gst_pad_is_linked(target.get()) && gst_pad_link(pad, target.get()) == GST_PAD_LINK_OK) {
    return;
  }
  GstElement* drop = gst_element_factory_make("fakesink", nullptr);
  g_object_set(drop, "sync", FALSE, "async", FALSE, nullptr);
  gst_bin_add(GST_BIN(routing.pipeline), drop);
  gst_element_sync_state_with_parent(drop);
  GstPointer<GstPad> drop_pad(gst_element_get_static_pad(drop, "sink"));
  gst_pad_link(pad, drop_pad.get());
}

void streams_complete(GstElement*, gpointer data) { static_cast<StreamRouting*>(data)->all_streams_seen = true; }

// A pipeline decoding the file and handing the streams of one kind to an
// appsink named "out" at the end of `sink_description`, as fast as it is
// taken; prerolled. Empty when the file is missing or has no such stream.
struct Decoding {
  GstPointer<GstElement> pipeline;
  GstPointer<GstElement> sink;
  GstPointer<GstBus> bus;
  std::unique_ptr<StreamRouting> routing;  // read by the decoder's threads
};

// Why a decoding that never prerolled failed: the first error on its bus,
// which may arrive just after the failed state change.
std::string first_error(GstBus* bus, const char* kind) {
  GstMessagePointer message(gst_bus_timed_pop_filtered(bus, ERROR_WAIT, GST_MESSAGE_ERROR));
  if (!message) {
    return std::string("no ") + (std::strcmp(kind, "video/") == 0 ? "picture" : "sound") + " stream";
  }
  return gst_describe_error(message.get(), false);
}

Decoding start_decoding(const char* path, const char* kind, const std::string& sink_description, std::string* error) {
  Decoding decoding;
  if (!gst_start()) {
    if (error) {
      *error = "GStreamer cannot start";
    }
    return decoding;
  }
  std::unique_ptr<gchar, decltype(&g_free)> uri(gst_filename_to_uri(path, nullptr), g_free);
  GstPointer<GstElement> pipeline(GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new(nullptr))));
  GstElement* decoder = gst_element_factory_make("uridecodebin", nullptr);
  GstElement* bin = gst_parse_bin_from_description(sink_description.c_str(), TRUE, nullptr);
  if (!uri || !decoder || !bin) {
    for (GstElement* element : {decoder, bin}) {
      if (element) {
        gst_object_unref(gst_object_ref_sink(element));
      }
    }
    if (error) {
      *error = "a GStreamer element is missing";
    }
    return decoding;
  }
  gst_bin_add_many(GST_BIN(pipeline.get()), decoder, bin, nullptr);
  decoding.routing = std::make_unique<StreamRouting>();
  decoding.routing->pipeline = pipeline.get();
  decoding.routing->bin = bin;
  decoding.routing->kind = kind;
  g_object_set(decoder, "uri", uri.get(), nullptr);
  g_signal_connect(decoder, "pad-added", G_CALLBACK(route_stream), decoding.routing.get());
  g_signal_connect(decoder, "no-more-pads", G_CALLBACK(streams_complete), decoding.routing.get());
  decoding.sink.reset(gst_bin_get_by_name(GST_BIN(bin), "out"));
  decoding.bus.reset(gst_element_get_bus(pipeline.get()));

  gst_element_set_state(pipeline.get(), GST_STATE_PAUSED);
  GstPointer<GstPad> wanted_pad(gst_element_get_static_pad(bin, "sink"));
  for (GstClockTime waited = 0; waited < PREROLL_TIMEOUT; waited += POLL_TIMEOUT) {
    const GstStateChangeReturn preroll = gst_element_get_state(pipeline.get(), nullptr, nullptr, POLL_TIMEOUT);
    if (preroll == GST_STATE_CHANGE_SUCCESS || preroll == GST_STATE_CHANGE_NO_PREROLL) {
      decoding.pipeline = std::move(pipeline);
      return decoding;
    }
    if (preroll == GST_STATE_CHANGE_FAILURE ||
        (decoding.routing->all_streams_seen && !gst_pad_is_linked(wanted_pad.get()))) {
      break;
    }
  }
  if (error) {
    *error = first_error(decoding.bus.get(), kind);
  }
  gst_element_set_state(pipeline.get(), GST_STATE_NULL);
  return {};
}

// The next decoded sample; null at the end of the stream or after an error.
GstSamplePointer pull_sample(GstElement* sink, GstBus* bus) {
  for (;;) {
    if (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), POLL_TIMEOUT)) {
      return GstSamplePointer(sample);
    }
    if (gst_app_sink_is_eos(GST_APP_SINK(sink))) {
      return nullptr;
    }
    // A decoder that fails never reaches the end of the stream.
    GstMessagePointer error(gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR));
    if (error) {
      return nullptr;
    }
  }
}

// Nanoseconds from the start of the film to the sample.
uint64_t film_time(GstSample* sample) {
  const GstClockTime pts = GST_BUFFER_PTS(gst_sample_get_buffer(sample));
  const guint64 time = gst_segment_to_stream_time(gst_sample_get_segment(sample), GST_FORMAT_TIME, pts);
  return GST_CLOCK_TIME_IS_VALID(time) ? time : 0;
}

// The sample's picture converted and scaled to width x height.
void copy_picture(GstSample* sample, std::vector<uint32_t>& picture, int width, int height) {
  GstVideoInfo info;
  GstVideoFrame frame;
  if (!gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) ||
      !gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) {
    return;
  }
  picture.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  film_picture_convert(gst_film_planes(frame), width, height, picture);
  gst_video_frame_unmap(&frame);
}

}  // namespace

void film_frames_close(FilmFrames* film) { std::unique_ptr<FilmFrames> closing(film); }

FilmFramesHandle film_frames_open(const char* path, int width, int height, std::string* error) {
  // The decoder's planes, stretched to fill the picture by our own code (as
  // the live finale fills the window).
  const std::string sink =
      std::string("videoconvert ! ") + GST_FILM_PLANE_CAPS + " ! appsink name=out sync=false max-buffers=2";
  Decoding decoding = start_decoding(path, "video/", sink, error);
  if (!decoding.pipeline) {
    return nullptr;
  }
  auto film = std::make_unique<FilmFrames>();
  film->width = width;
  film->height = height;
  gint64 duration = 0;
  if (gst_element_query_duration(decoding.pipeline.get(), GST_FORMAT_TIME, &duration) && duration > 0) {
    film->length = static_cast<uint64_t>(duration);
  }
  gst_element_set_state(decoding.pipeline.get(), GST_STATE_PLAYING);
  film->routing = std::move(decoding.routing);
  film->pipeline = std::move(decoding.pipeline);
  film->sink = std::move(decoding.sink);
  film->bus = std::move(decoding.bus);
  return FilmFramesHandle(film.release());
}

uint64_t film_frames_length(const FilmFrames* film) { return film->length; }

std::span<const uint32_t> film_frames_picture_at(FilmFrames* film, uint64_t time) {
  while (!film->failed) {
    if (!film->next && !film->ended) {
      film->next = pull_sample(film->sink.get(), film->bus.get());
      film->ended = !film->next;
    }
    if (!film->next || film_time(film->next.get()) > time) {
      break;
    }
    copy_picture(film->next.get(), film->picture, film->width, film->height);
    film->next.reset();
  }
  return film->picture;
}

void film_frames_rewind(FilmFrames* film) {
  film->picture.clear();
  film->next.reset();
  film->ended = false;
  film->failed = !gst_element_seek_simple(film->pipeline.get(), GST_FORMAT_TIME,
                                          static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), 0);
}

std::vector<float> film_sound_read(const char* path, int rate) {
  const std::string sink =
      "audioconvert ! audioresample ! audio/x-raw,format=F32LE,layout=interleaved,channels=2,rate=" +
      std::to_string(rate) + " ! appsink name=out sync=false";
  Decoding decoding = start_decoding(path, "audio/", sink, nullptr);
  std::vector<float> sound;
  if (!decoding.pipeline) {
    return sound;
  }
  gst_element_set_state(decoding.pipeline.get(), GST_STATE_PLAYING);
  bool first = true;
  while (GstSamplePointer sample = pull_sample(decoding.sink.get(), decoding.bus.get())) {
    // A stream that starts late keeps its place; after that the samples run on
    // without gaps, whatever the rounding of their times.
    if (first) {
      sound.assign(2 * static_cast<std::size_t>(gst_util_uint64_scale_round(film_time(sample.get()),
                                                                            static_cast<guint64>(rate), GST_SECOND)),
                   0.0f);
      first = false;
    }
    GstMapInfo map;
    GstBuffer* buffer = gst_sample_get_buffer(sample.get());
    if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
      const auto* samples = reinterpret_cast<const float*>(map.data);
      sound.insert(sound.end(), samples, samples + map.size / sizeof(float));
      gst_buffer_unmap(buffer, &map);
    }
  }
  gst_element_set_state(decoding.pipeline.get(), GST_STATE_NULL);
  return sound;
}
