#include "platform/encoder.h"

#include "platform/gst_pointer.h"
#include "platform/yuv.h"

#include <gst/app/gstappsrc.h>
#include <gst/video/video.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

struct Encoder {
  EncoderSettings settings;
  GstPointer<GstElement> pipeline;
  GstElement* pictures = nullptr;  // the two appsrc elements, owned by the pipeline
  GstElement* sound = nullptr;
  GstPointer<GstBus> bus;
  std::vector<uint32_t> picture;  // the next picture, filled by the caller
  GstVideoInfo planes_info{};     // of the encoders' 4:2:0 pictures
  // Converted pictures come back here once encoded: their memory is reused, not faulted in anew each frame.
  GstPointer<GstBufferPool> planes_pool;
  std::string error;
  uint64_t frames_pushed = 0;
  uint64_t samples_pushed = 0;

  Encoder() = default;
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;
  ~Encoder() {
    if (pipeline) {
      gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    }
    if (planes_pool) {
      gst_buffer_pool_set_active(planes_pool.get(), FALSE);
    }
  }
};

namespace {

constexpr std::array MP4_ELEMENTS{
    EncoderElement{"appsrc", "gstreamer1.0-plugins-base"},  EncoderElement{"audioconvert", "gstreamer1.0-plugins-base"},
    EncoderElement{"x264enc", "gstreamer1.0-plugins-ugly"}, EncoderElement{"avenc_aac", "gstreamer1.0-libav"},
    EncoderElement{"mp4mux", "gstreamer1.0-plugins-good"},  EncoderElement{"filesink", "libgstreamer1.0-0"},
};
constexpr std::array WEBM_ELEMENTS{
    EncoderElement{"appsrc", "gstreamer1.0-plugins-base"},  EncoderElement{"audioconvert", "gstreamer1.0-plugins-base"},
    EncoderElement{"vp9enc", "gstreamer1.0-plugins-good"},  EncoderElement{"opusenc", "gstreamer1.0-plugins-base"},
    EncoderElement{"webmmux", "gstreamer1.0-plugins-good"}, EncoderElement{"filesink", "libgstreamer1.0-0"},
};

// Enough to keep the encoders busy while the next picture is drawn; more
// would only hold memory.
constexpr guint64 MAX_QUEUED_PICTURES = 3;
constexpr GstClockTime POLL_INTERVAL = 5 * GST_MSECOND;
constexpr GstClockTime ENCODED_QUEUE_TIME = 5 * GST_SECOND;

// What each quality level asks of the encoders. x264 holds one quantizer
// frame after frame with no bitrate limit: the least that keeps every colour
// channel of the frames ffmpeg decodes at the default scale 36, 42 and 45 dB
// (PSNR) from the show's own pictures (the film's green stops near 43.5 dB
// even without loss, through ffmpeg's integer conversion to RGB). VP9's
// real-time rate control takes cq-level only as a floor: with the bitrate
// free, medium and high both come out near 43 dB; low holds it to a bitrate
// ceiling by the pixel rate, which keeps it at 36 dB in about a third of the
// size.
struct QualitySetting {
  int x264_quantizer;  // constant quantizer, 0 to 51
  int vp9_cq_level;
  double vp9_bits_per_pixel;  // the bitrate ceiling, in bits a pixel shown; 0: none
  int aac_bitrate;
  int opus_bitrate;
};

constexpr double VP9_LOW_BITS_PER_PIXEL = 0.25;
// A ceiling far above any need: the level alone decides.
constexpr double VP9_FREE_BITRATE = 500e6;

QualitySetting quality_setting(EncoderQuality quality) {
  switch (quality) {
    case EncoderQuality::low:
      return {25, 36, VP9_LOW_BITS_PER_PIXEL, 96000, 64000};
    case EncoderQuality::high:
      return {10, 26, 0, 256000, 160000};
    case EncoderQuality::medium:
      break;
  }
  return {15, 36, 0, 160000, 112000};
}

// How much work each encoder spends on a picture, by the pixels it is handed
// each second: the larger the frames and the faster they come, the quicker
// the setting, so that two cores keep ahead of the show where they can (the
// README's figures). The quicker settings make larger files at the same
// quality, not worse pictures.
struct SpeedSetting {
  double pixels_per_second;  // up to this many
  const char* x264_preset;
  int vp9_speed;  // cpu-used in real-time mode
};

constexpr SpeedSetting SPEED_SETTINGS[] = {
    {15e6, "faster", 6},      // up to 512 x 384 at 60 frames a second
    {60e6, "veryfast", 6},    // up to 1024 x 768 at 60
    {120e6, "superfast", 8},  // up to 1536 x 1152 at 60
    {1e300, "ultrafast", 9},
};

const SpeedSetting& speed_setting(const EncoderSettings& settings) {
  const double pixels_per_second = static_cast<double>(settings.width) * settings.height * settings.fps;
  for (const SpeedSetting& speed : SPEED_SETTINGS) {
    if (pixels_per_second <= speed.pixels_per_second) {
      return speed;
    }
  }
  return SPEED_SETTINGS[std::size(SPEED_SETTINGS) - 1];
}

// The pictures go to the encoders as 4:2:0 in studio range by the BT.709
// matrix, converted here (platform/yuv.h) and declared in the stream with the
// chroma sited in the middle of each 2 x 2 block, as it was taken: every
// player then turns them back into the same colours, greys exactly grey.
//
// Both encoders are set for speed on a few cores with results that do not
// depend on timing: x264's frame threads are deterministic; VP9 runs in
// real-time mode at a fixed speed level (not one adapted to the clock), tiles
// and rows in parallel. Both are tuned for fidelity (x264 without its
// psychovisual tricks, which trade measured fidelity for apparent detail, and
// with finer chroma: text and snow have sharp coloured edges). x264 makes no
// B-frames: mp4mux writes no edit list for their reordering delay, and the
// pictures would start that many frames late against the sound.
std::string pipeline_description(const EncoderSettings& settings) {
  const QualitySetting quality = quality_setting(settings.quality);
  const SpeedSetting& speed = speed_setting(settings);
  const std::string video_caps =
      "video/x-raw,format=I420,width=" + std::to_string(settings.width) + ",height=" + std::to_string(settings.height) +
      ",framerate=" + std::to_string(settings.fps) + "/1,pixel-aspect-ratio=1/1,colorimetry=bt709,chroma-site=jpeg";
  const std::string audio_caps =
      "audio/x-raw,format=F32LE,layout=interleaved,channels=2,channel-mask=(bitmask)0x3,rate=" +
      std::to_string(settings.sample_rate);
  // The muxers fill chunks of up to a quarter second stream by stream; the
  // queues let each encoder run on meanwhile, so a stream never waits for the
  // other to be handed over.
  const std::string to_mux =
      " ! queue max-size-buffers=0 max-size-bytes=0 max-size-time=" + std::to_string(ENCODED_QUEUE_TIME) + " ! mux.";
  const std::string sources = "appsrc name=pictures format=time caps=\"" + video_caps + "\" ! {video}" + to_mux +
                              " appsrc name=sound format=time caps=\"" + audio_caps + "\" ! audioconvert ! {audio}" +
                              to_mux + " {mux} name=mux ! filesink name=file";
  std::string video;
  std::string audio;
  std::string mux;
  if (settings.format == EncoderFormat::mp4) {
    // x264enc caps its constant quality at `bitrate` (2 Mbit/s unless told): lifted to its maximum.
    video = std::string("x264enc speed-preset=") + speed.x264_preset +
            " bframes=0 pass=qual bitrate=2048000 psy-tune=psnr option-string=chroma-qp-offset=-6 quantizer=" +
            std::to_string(quality.x264_quantizer);
    audio = "avenc_aac bitrate=" + std::to_string(quality.aac_bitrate);
    mux = "mp4mux";
  } else {
    // In constant-quality mode the target bitrate is a ceiling.
    const double pixel_rate = static_cast<double>(settings.width) * settings.height * settings.fps;
    const double ceiling = quality.vp9_bits_per_pixel > 0 ? quality.vp9_bits_per_pixel * pixel_rate : VP9_FREE_BITRATE;
    video = "vp9enc deadline=1 cpu-used=" + std::to_string(speed.vp9_speed) +
            " end-usage=cq target-bitrate=" + std::to_string(std::llround(std::min(ceiling, VP9_FREE_BITRATE))) +
            " min-quantizer=0 max-quantizer=63 row-mt=true tile-columns=2 threads=2 lag-in-frames=0 cq-level=" +
            std::to_string(quality.vp9_cq_level);
    audio = "opusenc bitrate=" + std::to_string(quality.opus_bitrate);
    mux = "webmmux";
  }
  std::string description = sources;
  description.replace(description.find("{video}"), 7, video);
  description.replace(description.find("{audio}"), 7, audio);
  description.replace(description.find("{mux}"), 5, mux);
  return description;
}

// Takes an error off the bus, waiting up to `timeout`; records it and
// returns false when there was one.
bool no_error_after(Encoder& encoder, GstClockTime timeout) {
  GstMessagePointer message(gst_bus_timed_pop_filtered(encoder.bus.get(), timeout, GST_MESSAGE_ERROR));
  if (message) {
    encoder.error = gst_describe_error(message.get());
    return false;
  }
  return true;
}

bool stop_requested(Encoder& encoder) {
  if (encoder.settings.should_stop && encoder.settings.should_stop()) {
    encoder.error = "interrupted";
    return true;
  }
  return false;
}

bool push(Encoder& encoder, GstElement* source, GstBuffer* buffer) {
  if (gst_app_src_push_buffer(GST_APP_SRC(source), buffer) != GST_FLOW_OK) {
    encoder.error = "the encoder stopped taking data";
    return false;
  }
  return no_error_after(encoder, 0);
}

}  // namespace

std::span<const EncoderElement> encoder_elements(EncoderFormat format) {
  if (format == EncoderFormat::mp4) {
    return MP4_ELEMENTS;
  }
  return WEBM_ELEMENTS;
}

const EncoderElement* encoder_missing_element(EncoderFormat format) {
  const std::span<const EncoderElement> elements = encoder_elements(format);
  if (!gst_start()) {
    return elements.data();
  }
  for (const EncoderElement& element : elements) {
    GstPointer<GstElementFactory> factory(gst_element_factory_find(element.factory));
    if (!factory) {
      return &element;
    }
  }
  return nullptr;
}

void encoder_close(Encoder* encoder) { std::unique_ptr<Encoder> closing(encoder); }

EncoderHandle encoder_open(const EncoderSettings& settings) {
  auto encoder = std::make_unique<Encoder>();
  encoder->settings = settings;
  encoder->picture.resize(static_cast<std::size_t>(settings.width) * static_cast<std::size_t>(settings.height));
  GError* parse_error = nullptr;
  GstElement* pipeline =
      gst_start(&parse_error) ? gst_parse_launch(pipeline_description(settings).c_str(), &parse_error) : nullptr;
  if (parse_error) {
    encoder->error = parse_error->message;
    g_error_free(parse_error);
  }
  if (!pipeline) {
    if (encoder->error.empty()) {
      encoder->error = "cannot build the encoder";
    }
    return EncoderHandle(encoder.release());
  }
  encoder->pipeline.reset(GST_ELEMENT(gst_object_ref_sink(pipeline)));
  encoder->bus.reset(gst_element_get_bus(pipeline));
  GstPointer<GstElement> file(gst_bin_get_by_name(GST_BIN(pipeline), "file"));
  GstPointer<GstElement> pictures(gst_bin_get_by_name(GST_BIN(pipeline), "pictures"));
  GstPointer<GstElement> sound(gst_bin_get_by_name(GST_BIN(pipeline), "sound"));
  encoder->pictures = pictures.get();
  encoder->sound = sound.get();
  g_object_set(file.get(), "location", settings.path.c_str(), nullptr);
  gst_video_info_set_format(&encoder->planes_info, GST_VIDEO_FORMAT_I420, static_cast<guint>(settings.width),
                            static_cast<guint>(settings.height));
  encoder->planes_pool.reset(gst_buffer_pool_new());
  GstStructure* pool_config = gst_buffer_pool_get_config(encoder->planes_pool.get());
  gst_buffer_pool_config_set_params(pool_config, nullptr, static_cast<guint>(encoder->planes_info.size),
                                    MAX_QUEUED_PICTURES + 1, 0);
  gst_buffer_pool_set_config(encoder->planes_pool.get(), pool_config);
  gst_buffer_pool_set_active(encoder->planes_pool.get(), TRUE);
  // The queue lengths are watched here (encoder_push_picture), never blocked on
  // inside GStreamer, so that an error or an interruption is always noticed.
  g_object_set(pictures.get(), "max-bytes", guint64{0}, "block", FALSE, nullptr);
  g_object_set(sound.get(), "max-bytes", guint64{0}, "block", FALSE, nullptr);
  if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    if (no_error_after(*encoder, 0)) {
      encoder->error = "cannot start the encoder";
    }
  }
  return EncoderHandle(encoder.release());
}

const std::string& encoder_error(const Encoder* encoder) { return encoder->error; }

std::span<uint32_t> encoder_picture(Encoder* encoder) { return encoder->picture; }

bool encoder_push_picture(Encoder* encoder) {
  if (!encoder->error.empty()) {
    return false;
  }
  GstBuffer* buffer = nullptr;
  if (gst_buffer_pool_acquire_buffer(encoder->planes_pool.get(), &buffer, nullptr) != GST_FLOW_OK) {
    buffer = gst_buffer_new_allocate(nullptr, encoder->planes_info.size, nullptr);
  }
  GstMapInfo map;
  gst_buffer_map(buffer, &map, GST_MAP_WRITE);
  const GstVideoInfo& info = encoder->planes_info;
  const auto plane = [&](int index) { return YuvPlane{map.data + info.offset[index], info.stride[index]}; };
  yuv_from_rgb(encoder->picture, encoder->settings.width, encoder->settings.height, YuvRange::limited, plane(0),
               plane(1), plane(2));
  gst_buffer_unmap(buffer, &map);
  const auto fps = static_cast<guint64>(encoder->settings.fps);
  const uint64_t frame = encoder->frames_pushed++;
  GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(frame, GST_SECOND, fps);
  GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(frame + 1, GST_SECOND, fps) - GST_BUFFER_PTS(buffer);
  if (!push(*encoder, encoder->pictures, buffer)) {
    return false;
  }
  while (gst_app_src_get_current_level_buffers(GST_APP_SRC(encoder->pictures)) >= MAX_QUEUED_PICTURES) {
    if (stop_requested(*encoder) || !no_error_after(*encoder, POLL_INTERVAL)) {
      return false;
    }
  }
  return true;
}

bool encoder_push_sound(Encoder* encoder, std::span<const float> stereo) {
  if (!encoder->error.empty()) {
    return false;
  }
  const std::size_t frames = stereo.size() / 2;
  if (frames == 0) {
    return true;
  }
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, frames * 2 * sizeof(float), nullptr);
  gst_buffer_fill(buffer, 0, stereo.data(), frames * 2 * sizeof(float));
  const auto rate = static_cast<guint64>(encoder->settings.sample_rate);
  const uint64_t first = encoder->samples_pushed;
  encoder->samples_pushed += frames;
  GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(first, GST_SECOND, rate);
  GST_BUFFER_DURATION(buffer) =
      gst_util_uint64_scale(encoder->samples_pushed, GST_SECOND, rate) - GST_BUFFER_PTS(buffer);
  GST_BUFFER_OFFSET(buffer) = first;
  GST_BUFFER_OFFSET_END(buffer) = encoder->samples_pushed;
  return push(*encoder, encoder->sound, buffer);
}

bool encoder_finish(Encoder* encoder) {
  if (!encoder->error.empty()) {
    return false;
  }
  gst_app_src_end_of_stream(GST_APP_SRC(encoder->pictures));
  gst_app_src_end_of_stream(GST_APP_SRC(encoder->sound));
  for (;;) {
    if (stop_requested(*encoder)) {
      return false;
    }
    GstMessagePointer message(gst_bus_timed_pop_filtered(
        encoder->bus.get(), 10 * POLL_INTERVAL, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
    if (!message) {
      continue;
    }
    if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR) {
      encoder->error = gst_describe_error(message.get());
      return false;
    }
    // The muxer has written its last bytes; closing the file now.
    gst_element_set_state(encoder->pipeline.get(), GST_STATE_NULL);
    return true;
  }
}
