#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

// Writes pictures and sound into a video file through GStreamer: each
// picture and each stretch of sound is handed over with its place on the
// file's timeline, and the encoders run on threads of their own.

enum class EncoderFormat {
  mp4,   // H.264 (x264) and AAC in MP4
  webm,  // VP9 and Opus in WebM
};

enum class EncoderQuality { low, medium, high };

// A GStreamer element a format needs and the Debian package that installs it.
struct EncoderElement {
  const char* factory;
  const char* package;
};

std::span<const EncoderElement> encoder_elements(EncoderFormat format);

// The first element of the format this machine lacks; null when every one is
// installed.
const EncoderElement* encoder_missing_element(EncoderFormat format);

struct EncoderSettings {
  EncoderFormat format = EncoderFormat::mp4;
  EncoderQuality quality = EncoderQuality::medium;
  std::string path;  // the file written
  int width = 0;
  int height = 0;
  int fps = 0;                      // pictures a second, each one frame period long
  int sample_rate = 0;              // of the stereo sound
  bool (*should_stop)() = nullptr;  // asked while waiting for the encoders: give up when true
};

struct Encoder;

// Abandons whatever was not finished and frees the encoder.
void encoder_close(Encoder* encoder);

struct EncoderCloser {
  void operator()(Encoder* encoder) const { encoder_close(encoder); }
};
using EncoderHandle = std::unique_ptr<Encoder, EncoderCloser>;

// Starts encoding into settings.path (created or truncated). Check
// encoder_error: a failure to start is reported there.
EncoderHandle encoder_open(const EncoderSettings& settings);

// What went wrong, in a few words; empty while all is well. Once set, every
// call below returns false at once.
const std::string& encoder_error(const Encoder* encoder);

// The next picture to fill: width x height pixels 0xXXRRGGBB, rows width
// apart. It stays the same until encoder_push_picture hands it over.
std::span<uint32_t> encoder_picture(Encoder* encoder);

// Hands over the picture as the next frame (frame n is shown from n / fps
// seconds on). Waits while the video encoder is a few pictures behind.
bool encoder_push_picture(Encoder* encoder);

// Hands over the next stretch of sound: interleaved stereo samples (left,
// right), following the previous stretch without a gap. Sound and pictures
// may be handed over in step, or either a few seconds ahead.
bool encoder_push_sound(Encoder* encoder, std::span<const float> stereo);

// Ends both streams and waits until the file is complete and closed.
bool encoder_finish(Encoder* encoder);
