#include "tools/datagen/avi_writer.h"

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

struct GstUnref {
  void operator()(gpointer object) const { gst_object_unref(object); }
};
template <typename T>
using GstPointer = std::unique_ptr<T, GstUnref>;

GstPointer<GstElement> element_named(GstElement* pipeline, const char* name) {
  return GstPointer<GstElement>(gst_bin_get_by_name(GST_BIN(pipeline), name));
}

GstBuffer* buffer_of(const void* bytes, std::size_t size, GstClockTime start, GstClockTime duration) {
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, size, nullptr);
  gst_buffer_fill(buffer, 0, bytes, size);
  GST_BUFFER_PTS(buffer) = start;
  GST_BUFFER_DURATION(buffer) = duration;
  return buffer;
}

GstPointer<GstElement> pipeline_from(const std::string& description) {
  GError* error = nullptr;
  GstPointer<GstElement> pipeline(gst_parse_launch(description.c_str(), &error));
  if (error != nullptr) {
    const std::string message = error->message;
    g_error_free(error);
    throw std::runtime_error("film: " + message);
  }
  return pipeline;
}

// Runs until the end of the stream or an error, which it throws, and stops the pipeline.
void wait_for_end(GstElement* pipeline) {
  const GstPointer<GstBus> bus(gst_element_get_bus(pipeline));
  GstMessage* message = gst_bus_timed_pop_filtered(bus.get(), GST_CLOCK_TIME_NONE,
                                                   static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  std::string failure;
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
    GError* gst_error = nullptr;
    gst_message_parse_error(message, &gst_error, nullptr);
    failure = gst_error->message;
    g_error_free(gst_error);
  }
  gst_message_unref(message);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  if (!failure.empty()) {
    throw std::runtime_error("film: " + failure);
  }
}

void push(GstElement* source, GstBuffer* buffer) {
  if (gst_app_src_push_buffer(GST_APP_SRC(source), buffer) != GST_FLOW_OK) {
    throw std::runtime_error("film: the encoder stopped taking data");
  }
}

}  // namespace

void avi_write(const std::filesystem::path& path, const FilmFormat& format,
               const std::function<void(int, Canvas&)>& draw_frame, std::span<const int16_t> sound) {
  gst_init(nullptr, nullptr);
  // Canvas pixels are B, G, R, A in memory: BGRx. 4:2:0 chroma keeps the file
  // small. A JPEG's samples span 0 to 255 (its decoders read them so): the
  // conversion is asked for that range, not the studio range it would give
  // I420 by default, which every player would show washed out.
  const std::string description =
      "appsrc name=video format=time block=true max-bytes=8000000 "
      "caps=video/x-raw,format=BGRx,width=" +
      std::to_string(format.width) + ",height=" + std::to_string(format.height) +
      ",framerate=" + std::to_string(format.frames_per_second) +
      "/1 ! videoconvert ! video/x-raw,format=I420,colorimetry=1:4:0:0 ! jpegenc quality=" +
      std::to_string(format.jpeg_quality) +
      " ! queue ! avimux name=mux ! filesink name=file "
      "appsrc name=audio format=time caps=audio/x-raw,format=S16LE,layout=interleaved,channels=2,rate=" +
      std::to_string(format.audio_rate) + " ! queue ! mux.";
  GstPointer<GstElement> pipeline = pipeline_from(description);
  const GstPointer<GstElement> video = element_named(pipeline.get(), "video");
  const GstPointer<GstElement> audio = element_named(pipeline.get(), "audio");
  const GstPointer<GstElement> file = element_named(pipeline.get(), "file");
  g_object_set(file.get(), "location", path.c_str(), nullptr);
  if (gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    throw std::runtime_error("film: the pipeline does not start");
  }

  OwnedCanvas frame(canvas_create(format.width, format.height));
  const std::size_t frame_bytes = static_cast<std::size_t>(format.width) * format.height * 4;
  const GstClockTime frame_time = GST_SECOND / static_cast<GstClockTime>(format.frames_per_second);
  const std::size_t sound_frames = sound.size() / 2;
  for (int i = 0; i < format.frame_count; ++i) {
    canvas_fill(frame.get(), 0);
    draw_frame(i, frame.get());
    push(video.get(), buffer_of(frame->pixels, frame_bytes, i * frame_time, frame_time));
    // The sound of the same frame, cut at exact sample positions.
    const auto first =
        std::min(sound_frames, static_cast<std::size_t>(i) * format.audio_rate / format.frames_per_second);
    const auto end =
        std::min(sound_frames, static_cast<std::size_t>(i + 1) * format.audio_rate / format.frames_per_second);
    if (end > first) {
      push(audio.get(), buffer_of(sound.data() + 2 * first, (end - first) * 4,
                                  gst_util_uint64_scale(first, GST_SECOND, format.audio_rate),
                                  gst_util_uint64_scale(end - first, GST_SECOND, format.audio_rate)));
    }
  }
  gst_app_src_end_of_stream(GST_APP_SRC(video.get()));
  gst_app_src_end_of_stream(GST_APP_SRC(audio.get()));

  wait_for_end(pipeline.get());
}

void webm_write_from_avi(const std::filesystem::path& avi, const std::filesystem::path& webm) {
  gst_init(nullptr, nullptr);
  // One encoder thread and a fixed seed for the muxer's track and segment
  // ids keep the bytes the same from run to run. The pictures go to the
  // studio range that VP9 players take for granted, and the stream says so;
  // through RGB, since videoconvert hands YUV on unchanged whatever range
  // the caps after it ask for.
  const std::string description =
      "filesrc name=in ! avidemux name=demux "
      "demux.video_0 ! queue ! jpegdec ! videoconvert ! video/x-raw,format=BGRx ! "
      "videoconvert ! video/x-raw,format=I420,colorimetry=bt601 ! "
      "vp9enc threads=1 deadline=1 cpu-used=4 end-usage=cq cq-level=20 target-bitrate=4000000 "
      "keyframe-max-dist=50 ! queue ! webmmux name=mux ! filesink name=out "
      "demux.audio_0 ! queue ! audioconvert ! audioresample ! audio/x-raw,rate=48000,channels=2 ! "
      "opusenc bitrate=96000 ! queue ! mux.";
  g_random_set_seed(2024);  // before the muxer's pads are made: they draw the track ids
  GstPointer<GstElement> pipeline = pipeline_from(description);
  g_object_set(element_named(pipeline.get(), "in").get(), "location", avi.c_str(), nullptr);
  g_object_set(element_named(pipeline.get(), "out").get(), "location", webm.c_str(), nullptr);
  GDateTime* creation = g_date_time_new_utc(2024, 12, 21, 0, 0, 0);
  g_object_set(element_named(pipeline.get(), "mux").get(), "creation-time", creation, "writing-app", "tuk_datagen",
               nullptr);
  g_date_time_unref(creation);
  if (gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    throw std::runtime_error("web film: the pipeline does not start");
  }
  wait_for_end(pipeline.get());
}
