/*
 * Decodes a media file for tests in two passes. First, GStreamer's discoverer reports the
 * container, codecs, size, rates and duration. Then a uridecodebin pipeline runs through the whole
 * file and sends each decoded stream to an appsink branch by kind. The appsink callbacks fill a
 * shared Collector: pictures are kept only at requested times, by holding the latest decoded
 * sample until a later one starts, and sound is appended as interleaved stereo floats. Separate
 * helpers decode chosen frames with the ffmpeg command line and compare results by PSNR or by the
 * power of one tone.
 */
#include "tests/support/media_decode.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>
#include <gst/video/video.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>

namespace {

// Name of the first structure, such as "video/x-raw"; empty for missing or empty caps.
std::string caps_name(GstCaps* caps) {
  if (!caps || gst_caps_is_empty(caps)) {
    return {};
  }
  return gst_structure_get_name(gst_caps_get_structure(caps, 0));
}

void describe_streams(const std::string& uri, DecodedMedia& media) {
  // Waits at most 30 seconds per file; on any failure the fields keep their defaults.
  GstDiscoverer* discoverer = gst_discoverer_new(30 * GST_SECOND, nullptr);
  if (!discoverer) {
    return;
  }
  GstDiscovererInfo* info = gst_discoverer_discover_uri(discoverer, uri.c_str(), nullptr);
  if (info) {
    media.duration = gst_discoverer_info_get_duration(info);
    GstDiscovererStreamInfo* top = gst_discoverer_info_get_stream_info(info);
    if (top) {
      GstCaps* caps = gst_discoverer_stream_info_get_caps(top);
      media.container = caps_name(caps);
      if (caps) {
        gst_caps_unref(caps);
      }
      gst_discoverer_stream_info_unref(top);
    }
    GList* videos = gst_discoverer_info_get_video_streams(info);
    if (videos) {
      // Only the first video stream is described, and below only the first audio stream.
      auto* video = static_cast<GstDiscovererVideoInfo*>(videos->data);
      GstCaps* caps = gst_discoverer_stream_info_get_caps(GST_DISCOVERER_STREAM_INFO(video));
      media.video_format = caps_name(caps);
      if (caps) {
        gst_caps_unref(caps);
      }
      media.width = static_cast<int>(gst_discoverer_video_info_get_width(video));
      media.height = static_cast<int>(gst_discoverer_video_info_get_height(video));
      const guint denominator = gst_discoverer_video_info_get_framerate_denom(video);
      // A fractional rate such as 30000/1001 leaves fps at 0.
      if (denominator == 1) {
        media.fps = static_cast<int>(gst_discoverer_video_info_get_framerate_num(video));
      }
    }
    gst_discoverer_stream_info_list_free(videos);
    GList* audios = gst_discoverer_info_get_audio_streams(info);
    if (audios) {
      auto* audio = static_cast<GstDiscovererAudioInfo*>(audios->data);
      GstCaps* caps = gst_discoverer_stream_info_get_caps(GST_DISCOVERER_STREAM_INFO(audio));
      media.audio_format = caps_name(caps);
      if (caps) {
        gst_caps_unref(caps);
      }
      media.sample_rate = static_cast<int>(gst_discoverer_audio_info_get_sample_rate(audio));
      media.channels = static_cast<int>(gst_discoverer_audio_info_get_channels(audio));
    }
    gst_discoverer_stream_info_list_free(audios);
    gst_discoverer_info_unref(info);
  }
  g_object_unref(discoverer);
}

// Filled from the two appsinks' streaming threads.
struct Collector {
  // Unanswered times start at next_wanted; because they increase, each picture settles all times
  // before its own start in one forward scan.
  std::vector<uint64_t> wanted;  // nanoseconds, increasing
  std::size_t next_wanted = 0;
  // Holds its own reference, released when replaced and at the end of decode_media.
  GstSample* last = nullptr;  // the picture decoded last
  DecodedMedia* media = nullptr;
  // Frames a second of the sound branch's output, used to place a late first buffer.
  int sound_rate = 0;
  bool sound_started = false;
  PictureConversion conversion = PictureConversion::exact;
};

// Clamps to 0..1 and rounds: 0.5 gives 127.5, rounded to 128.
uint32_t channel(double value) { return static_cast<uint32_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255)); }

// 4:2:0 pictures to RGB by the stream's own matrix and range, exactly, each
// chroma sample covering its 2 x 2 block. (videoconvert's fast integer path
// comes back a level or two darker, which would be charged to the recording.)
void to_rgb(const GstVideoFrame& frame, DecodedPicture& picture) {
  const GstVideoInfo& info = frame.info;
  double kr = 0;
  double kb = 0;
  // Luma weights of the declared matrix; in limited range, Y 16 to 235 maps onto 0..1 and chroma
  // 16 to 240 onto -0.5..0.5.
  gst_video_color_matrix_get_Kr_Kb(info.colorimetry.matrix, &kr, &kb);
  const bool full = info.colorimetry.range == GST_VIDEO_COLOR_RANGE_0_255;
  const double luma_offset = full ? 0 : 16;
  const double luma_scale = full ? 255 : 219;
  const double chroma_scale = full ? 255 : 224;
  picture.width = GST_VIDEO_FRAME_WIDTH(&frame);
  picture.height = GST_VIDEO_FRAME_HEIGHT(&frame);
  picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
  const auto* luma = static_cast<const uint8_t*>(GST_VIDEO_FRAME_COMP_DATA(&frame, 0));
  const auto* blue_difference = static_cast<const uint8_t*>(GST_VIDEO_FRAME_COMP_DATA(&frame, 1));
  const auto* red_difference = static_cast<const uint8_t*>(GST_VIDEO_FRAME_COMP_DATA(&frame, 2));
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      // Luma is read per pixel and chroma at half the row and column, so one chroma sample serves
      // the 2 x 2 block.
      const double l = (luma[y * GST_VIDEO_FRAME_COMP_STRIDE(&frame, 0) + x] - luma_offset) / luma_scale;
      const double pb =
          (blue_difference[(y / 2) * GST_VIDEO_FRAME_COMP_STRIDE(&frame, 1) + x / 2] - 128) / chroma_scale;
      const double pr = (red_difference[(y / 2) * GST_VIDEO_FRAME_COMP_STRIDE(&frame, 2) + x / 2] - 128) / chroma_scale;
      const double r = l + 2 * (1 - kr) * pr;
      const double b = l + 2 * (1 - kb) * pb;
      // Solves Y = Kr R + Kg G + Kb B for green, with Kg = 1 - Kr - Kb.
      const double g = (l - kr * r - kb * b) / (1 - kr - kb);
      picture.pixels[static_cast<std::size_t>(y) * picture.width + x] = channel(r) << 16 | channel(g) << 8 | channel(b);
    }
  }
}

// Pictures videoconvert has already turned into BGRx.
void copy_rgb(const GstVideoFrame& frame, DecodedPicture& picture) {
  picture.width = GST_VIDEO_FRAME_WIDTH(&frame);
  picture.height = GST_VIDEO_FRAME_HEIGHT(&frame);
  picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
  for (int y = 0; y < picture.height; ++y) {
    // BGRx bytes read as a 32-bit word on a little-endian machine give 0xXXRRGGBB, so each row is
    // copied as it is and the stride's padding is left out.
    std::memcpy(picture.pixels.data() + static_cast<std::size_t>(y) * picture.width,
                static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)) +
                    static_cast<std::ptrdiff_t>(y) * GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0),
                static_cast<std::size_t>(picture.width) * 4);
  }
}

// Every wanted time before `time` is answered by the picture decoded last.
void answer_up_to(Collector& collector, uint64_t time) {
  // A time is skipped when there is no picture yet or it cannot be mapped, so pictures may be
  // fewer than times asked. With times 0, 40 and 80 ms and pictures at 0 and 40 ms ending at 80
  // ms, the 40 ms picture's arrival answers 0 ms with the first picture, the final call answers 40
  // ms, and 80 ms stays unanswered.
  while (collector.next_wanted < collector.wanted.size() && collector.wanted[collector.next_wanted] < time) {
    GstVideoInfo info;
    GstVideoFrame frame;
    if (collector.last && gst_video_info_from_caps(&info, gst_sample_get_caps(collector.last)) &&
        gst_video_frame_map(&frame, &info, gst_sample_get_buffer(collector.last), GST_MAP_READ)) {
      DecodedPicture picture;
      if (collector.conversion == PictureConversion::exact) {
        to_rgb(frame, picture);
      } else {
        copy_rgb(frame, picture);
      }
      gst_video_frame_unmap(&frame);
      // The picture takes the time asked, not its own timestamp.
      picture.time = collector.wanted[collector.next_wanted];
      collector.media->pictures.push_back(std::move(picture));
    }
    ++collector.next_wanted;
  }
}

// Times before this picture's start still show the previous one, so they are answered before it
// replaces `last`.
GstFlowReturn on_picture(GstAppSink* sink, gpointer data) {
  auto& collector = *static_cast<Collector*>(data);
  GstSample* sample = gst_app_sink_pull_sample(sink);
  if (!sample) {
    return GST_FLOW_OK;
  }
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  const uint64_t time = GST_BUFFER_PTS(buffer);
  answer_up_to(collector, time);
  if (collector.last) {
    gst_sample_unref(collector.last);
  }
  collector.last = gst_sample_ref(sample);
  ++collector.media->picture_count;
  // With an unknown duration, pictures_end is the last picture's start.
  collector.media->pictures_end = time + (GST_BUFFER_DURATION_IS_VALID(buffer) ? GST_BUFFER_DURATION(buffer) : 0);
  gst_sample_unref(sample);
  return GST_FLOW_OK;
}

GstFlowReturn on_sound(GstAppSink* sink, gpointer data) {
  auto& collector = *static_cast<Collector*>(data);
  GstSample* sample = gst_app_sink_pull_sample(sink);
  if (!sample) {
    return GST_FLOW_OK;
  }
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  std::vector<float>& sound = collector.media->sound;
  // The first buffer with a timestamp pads the start with silence: at 48000 Hz, a PTS of 0.5 s
  // gives 24000 frames, that is 48000 zero floats.
  if (!collector.sound_started && GST_BUFFER_PTS_IS_VALID(buffer)) {
    // A stream that starts late keeps its place; the rest follows on.
    sound.assign(
        2 * gst_util_uint64_scale_round(GST_BUFFER_PTS(buffer), static_cast<guint64>(collector.sound_rate), GST_SECOND),
        0.0f);
  }
  // Set even without a timestamp, so later buffers never reset the sound.
  collector.sound_started = true;
  GstMapInfo map;
  if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    const auto* samples = reinterpret_cast<const float*>(map.data);
    // Appends map.size / 4 floats as they are; the branch's caps already make them interleaved
    // F32LE stereo.
    sound.insert(sound.end(), samples, samples + map.size / sizeof(float));
    gst_buffer_unmap(buffer, &map);
  }
  gst_sample_unref(sample);
  return GST_FLOW_OK;
}

struct Branches {
  GstElement* pictures;
  GstElement* sound;
};

// Runs for each new decoder pad; the caps name prefix chooses the branch.
void link_by_kind(GstElement*, GstPad* pad, gpointer data) {
  const auto& branches = *static_cast<Branches*>(data);
  GstCaps* caps = gst_pad_query_caps(pad, nullptr);
  const bool video = g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)), "video/");
  gst_caps_unref(caps);
  // The "sink" pads exist because the bins were built with ghost pads for their unlinked pads.
  GstPad* target = gst_element_get_static_pad(video ? branches.pictures : branches.sound, "sink");
  gst_pad_link(pad, target);
  gst_object_unref(target);
}

void connect(GstElement* pipeline, const char* name, GstFlowReturn (*on_sample)(GstAppSink*, gpointer),
             Collector& collector) {
  // Finds the appsink by the name given in its bin description, searching nested bins.
  GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), name);
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = on_sample;
  // The collector reaches every callback as `data`, so it must outlive the pipeline.
  gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, &collector, nullptr);
  gst_object_unref(sink);
}

}  // namespace

DecodedMedia decode_media(const std::filesystem::path& file, std::span<const double> picture_times, int sound_rate,
                          PictureConversion conversion) {
  DecodedMedia media;
  // Without a working GStreamer, an empty result with ok false is returned.
  if (!gst_init_check(nullptr, nullptr, nullptr)) {
    return media;
  }
  gchar* uri_text = gst_filename_to_uri(file.c_str(), nullptr);
  const std::string uri = uri_text ? uri_text : "";
  g_free(uri_text);
  // The discoverer reads the file on its own, before the decoding run.
  describe_streams(uri, media);

  Collector collector;
  collector.media = &media;
  collector.sound_rate = sound_rate;
  collector.conversion = conversion;
  // Seconds to whole nanoseconds, rounded: 0.04 gives 40000000.
  for (double seconds : picture_times) {
    collector.wanted.push_back(static_cast<uint64_t>(std::llround(seconds * 1e9)));
  }
  // Each decoded stream to its branch by kind, whatever order they come in.
  GstElement* pipeline = gst_pipeline_new(nullptr);
  GstElement* decoder = gst_element_factory_make("uridecodebin", nullptr);
  // I420 gives the planes to_rgb reads and BGRx the packed form copy_rgb copies. sync=false makes
  // the sinks take samples as fast as they are decoded, not at playback pace.
  GstElement* pictures = gst_parse_bin_from_description(
      conversion == PictureConversion::exact
          ? "queue ! videoconvert ! video/x-raw,format=I420 ! appsink name=pictures sync=false"
          : "queue ! videoconvert ! video/x-raw,format=BGRx ! appsink name=pictures sync=false",
      TRUE, nullptr);
  // Interleaved F32LE stereo at sound_rate matches on_sound's two floats a frame.
  GstElement* sound = gst_parse_bin_from_description(
      ("queue ! audioconvert ! audioresample ! audio/x-raw,format=F32LE,layout=interleaved,channels=2,rate=" +
       std::to_string(sound_rate) + " ! appsink name=sound sync=false")
          .c_str(),
      TRUE, nullptr);
  if (!decoder || !pictures || !sound) {
    return media;
  }
  gst_bin_add_many(GST_BIN(pipeline), decoder, pictures, sound, nullptr);
  g_object_set(decoder, "uri", uri.c_str(), nullptr);
  Branches branches{pictures, sound};
  // `branches` and `collector` live in this frame, which outlasts the pipeline because it is shut
  // down before the return.
  g_signal_connect(decoder, "pad-added", G_CALLBACK(link_by_kind), &branches);
  connect(pipeline, "pictures", on_picture, collector);
  connect(pipeline, "sound", on_sound, collector);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  // Blocks up to 600 seconds for end of stream or an error, whichever comes first.
  GstMessage* message = gst_bus_timed_pop_filtered(bus, 600 * GST_SECOND,
                                                   static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  // False on an error or on timeout.
  media.ok = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
  if (message) {
    gst_message_unref(message);
  }
  gst_object_unref(bus);
  // Going to NULL stops the streaming threads, so the collector is no longer written while it is
  // read below.
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  // Times past the last picture's start are shown by it, up to its end.
  answer_up_to(collector, media.pictures_end);
  if (collector.last) {
    gst_sample_unref(collector.last);
  }
  return media;
}

std::vector<std::vector<uint32_t>> decode_frames_with_ffmpeg(const std::filesystem::path& file, int width, int height,
                                                             std::span<const int> frames) {
  std::string select;
  for (int frame : frames) {
    // Frames 0 and 5 give eq(n\,0)+eq(n\,5); the comma is escaped for the filter-graph parser.
    select += (select.empty() ? "" : "+") + std::string("eq(n\\,") + std::to_string(frame) + ")";
  }
  // passthrough stops ffmpeg from duplicating or dropping the selected frames; rgb24 writes three
  // bytes a pixel to standard output.
  const std::string command = "ffmpeg -nostdin -v error -i '" + file.string() + "' -vf \"select='" + select +
                              "'\" -vsync passthrough -f rawvideo -pix_fmt rgb24 -";
  std::vector<std::vector<uint32_t>> pictures;
  FILE* output = popen(command.c_str(), "r");
  if (!output) {
    return pictures;
  }
  std::vector<uint8_t> bytes(static_cast<std::size_t>(width) * height * 3);
  // Reads one whole picture at a time and stops at the number of frames asked for or at a short
  // read.
  while (pictures.size() < frames.size() && std::fread(bytes.data(), 1, bytes.size(), output) == bytes.size()) {
    std::vector<uint32_t>& picture = pictures.emplace_back(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < picture.size(); ++i) {
      picture[i] =
          static_cast<uint32_t>(bytes[3 * i]) << 16 | static_cast<uint32_t>(bytes[3 * i + 1]) << 8 | bytes[3 * i + 2];
    }
  }
  // A non-zero exit status drops any pictures already read.
  if (pclose(output) != 0) {
    pictures.clear();
  }
  return pictures;
}

double channel_psnr(std::span<const uint32_t> a, std::span<const uint32_t> b, int shift) {
  // Pictures of different sizes, or empty ones, give 0.
  if (a.size() != b.size() || a.empty()) {
    return 0;
  }
  double squared = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double difference = static_cast<double>((a[i] >> shift) & 0xFF) - static_cast<double>((b[i] >> shift) & 0xFF);
    squared += difference * difference;
  }
  const double mean = squared / static_cast<double>(a.size());
  // A mean squared error of 1 gives 10 log10(65025), about 48.1 dB.
  return mean == 0 ? std::numeric_limits<double>::infinity() : 10 * std::log10(255.0 * 255.0 / mean);
}

double psnr(std::span<const uint32_t> a, std::span<const uint32_t> b) {
  if (a.size() != b.size() || a.empty()) {
    return 0;
  }
  double squared = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (int shift : {0, 8, 16}) {
      const double difference =
          static_cast<double>((a[i] >> shift) & 0xFF) - static_cast<double>((b[i] >> shift) & 0xFF);
      squared += difference * difference;
    }
  }
  // The mean runs over all three channels of every pixel.
  const double mean = squared / (3.0 * static_cast<double>(a.size()));
  return mean == 0 ? std::numeric_limits<double>::infinity() : 10 * std::log10(255.0 * 255.0 / mean);
}

double tone_power(std::span<const float> stereo, int rate, double frequency, double from_seconds, double to_seconds) {
  // Frame indices: at 48000 Hz, 0.5 to 1.0 s covers frames 24000 to 48000, cut at the last full
  // frame.
  const auto first = static_cast<std::size_t>(std::max(0.0, from_seconds) * rate);
  const std::size_t last = std::min(stereo.size() / 2, static_cast<std::size_t>(to_seconds * rate));
  if (last <= first) {
    return 0;
  }
  // Goertzel recurrence for the given frequency, which need not fall on a DFT bin.
  const double coefficient = 2 * std::cos(2 * M_PI * frequency / rate);
  double previous = 0;
  double before = 0;
  for (std::size_t i = first; i < last; ++i) {
    const double sample = 0.5 * (stereo[2 * i] + stereo[2 * i + 1]);
    const double current = sample + coefficient * previous - before;
    before = previous;
    previous = current;
  }
  // Squared magnitude from the last two states; divided by the frame count squared, a sine of
  // amplitude A at the frequency gives about A²/4.
  const double power = previous * previous + before * before - coefficient * previous * before;
  const auto count = static_cast<double>(last - first);
  return power / (count * count);
}
