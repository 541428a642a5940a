/*
 * Builds GStreamer launch descriptions for small synthetic AVI files and runs them to the end of
 * the stream. make_test_video turns each segment into a solid-colour videotestsrc feeding one
 * concat, JPEG-encodes the joined pictures and muxes them with a tone of matching length.
 * run_writing_pipeline does the launching, the waiting and the cleanup for any such description.
 */
#include "tests/support/video_fixture.h"

#include <gst/gst.h>

#include <string>

bool make_test_video(const std::filesystem::path& file, std::span<const VideoSegment> segments, int width, int height) {
  // An empty span would leave concat with no input, so it is refused up front.
  if (!gst_init_check(nullptr, nullptr, nullptr) || segments.empty()) {
    return false;
  }
  // Each segment is a source of its own, joined one after another by concat.
  std::string description;
  // Totals every segment's frames to size the audio. For example, segments of 5 and 10 frames give
  // 15 buffers of 800 samples at 8000 Hz: 1.5 s of sound for 15 pictures at 10 per second.
  int frames = 0;
  for (const VideoSegment& segment : segments) {
    // OR-ing in 0xFF000000 makes the colour opaque ARGB for foreground-color. The trailing
    // `pictures.` links this branch to the concat named later in the description.
    description += "videotestsrc num-buffers=" + std::to_string(segment.frames) +
                   " pattern=solid-color foreground-color=" + std::to_string(0xFF000000u | segment.rgb) +
                   " ! video/x-raw,width=" + std::to_string(width) + ",height=" + std::to_string(height) +
                   ",framerate=10/1 ! pictures. ";
    frames += segment.frames;
  }
  // One tenth of a second of sound per buffer, so both streams end together.
  description += "concat name=pictures ! jpegenc ! avimux name=mux ! filesink location=\"" + file.string() +
                 "\" audiotestsrc num-buffers=" + std::to_string(frames) +
                 " samplesperbuffer=800 ! audio/x-raw,format=S16LE,rate=8000,channels=1 ! mux.";
  return run_writing_pipeline(description);
}

bool run_writing_pipeline(const std::string& description) {
  if (!gst_init_check(nullptr, nullptr, nullptr)) {
    return false;
  }
  GstElement* pipeline = gst_parse_launch(description.c_str(), nullptr);
  if (!pipeline) {
    return false;
  }
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  // Blocks until end of stream or an error, giving up after 30 seconds. A timeout yields no
  // message and counts as not written.
  GstMessage* message = gst_bus_timed_pop_filtered(bus, 30 * GST_SECOND,
                                                   static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  const bool written = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
  if (message) {
    gst_message_unref(message);
  }
  gst_object_unref(bus);
  // Going to the NULL state before the last unref stops the pipeline, letting filesink finish the
  // file.
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  return written;
}
