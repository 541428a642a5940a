/*
 * Records the whole show into a video file by way of a pending temporary file. It checks the
 * format and the encoder's elements, then creates the file. For each timeline frame it draws the
 * picture into the encoder's own buffer, takes that frame's sound and pushes both. FILE changes
 * only once the encoder has finished and the pending file commits; any failure or interrupt goes
 * through abandon, which discards the file and picks the exit status. Time spent drawing, making
 * sound and waiting for the encoder is summed and reported at the end.
 */
#include "app/record.h"

#include "app/elapsed.h"
#include "app/record_frames.h"
#include "app/record_progress.h"
#include "app/record_sound.h"
#include "platform/interrupt.h"

#include <cstdio>

namespace {

// Timeline times are in nanoseconds; dividing by this gives seconds.
constexpr double NANOSECONDS = 1e9;

// A failed or interrupted recording: the temporary file goes, the reason is
// told, and FILE is as it was.
int abandon(PendingFile& file, RecordProgress& progress, const std::string& reason) {
  file.discard();
  progress.finish_line();
  // An interrupt outranks the encoder's reason. The caught signal sets the status, so SIGINT (2)
  // gives 130.
  const int signal = platform_interrupt_signal();
  if (signal != 0) {
    record_refuse("recording interrupted; " + file.path() + " not written");
    return 128 + signal;
  }
  record_refuse("recording failed: " + reason + "; " + file.path() + " not written");
  return RECORD_FAILED_STATUS;
}

}  // namespace

int record_show(const RecordSettings& settings) {
  // The format comes from FILE's name alone, and both refusals below happen before any file is
  // created.
  const std::optional<EncoderFormat> format = record_format_for(settings.path);
  if (!format) {
    record_refuse("cannot record to " + settings.path +
                  ": unknown file type; use .mp4 (H.264 and AAC) or .webm (VP9 and Opus)");
    return RECORD_REFUSED_STATUS;
  }
  if (const EncoderElement* missing = encoder_missing_element(*format)) {
    record_refuse("cannot record " + std::string(*format == EncoderFormat::mp4 ? ".mp4" : ".webm") +
                  " files: the GStreamer element " + missing->factory + " is missing; install the Debian package " +
                  missing->package);
    return RECORD_REFUSED_STATUS;
  }
  // Caught before the file exists: an interrupt is then always told, and
  // ends with 128 + its number.
  platform_catch_interrupts();
  PendingFile file = record_create_output(settings.path, "a recording");
  // An empty temporary path means no pending file was made, so there is nothing to discard.
  if (file.temporary_path().empty()) {
    return RECORD_REFUSED_STATUS;
  }

  RecordedShow recorded = record_open_show(settings.fps, settings.scale);
  const RecordTimeline& timeline = recorded.timeline;
  RecordSound sound = record_sound_open(timeline);
  // The progress total is the timeline's end in seconds: an end of 150e9 ns gives 150 s.
  RecordProgress progress(settings.path, static_cast<double>(timeline.end) / NANOSECONDS, settings.fps);

  EncoderSettings encoding;
  encoding.format = *format;
  encoding.quality = settings.quality;
  encoding.path = file.temporary_path();
  // The encoder gets frames at the scaled size, so --scale 2 doubles each side.
  encoding.width = WIDTH * settings.scale;
  encoding.height = HEIGHT * settings.scale;
  encoding.fps = settings.fps;
  encoding.sample_rate = RECORD_SAMPLE_RATE;
  // The encoder receives the interrupt check as its stop condition.
  encoding.should_stop = record_interrupted;
  EncoderHandle encoder = encoder_open(encoding);

  RecordDrawTimes times;
  double sound_seconds = 0;
  double encoder_seconds = 0;
  // An encoder that failed to open skips the loop and reaches abandon with its own error.
  bool ok = encoder_error(encoder.get()).empty();
  for (int64_t frame = 0; ok && frame < timeline.frame_count; ++frame) {
    if (record_interrupted()) {
      ok = false;
      break;
    }
    const std::span<uint32_t> pixels = encoder_picture(encoder.get());
    // A Canvas over the encoder's pixel buffer, so record_draw_frame draws the frame in place.
    Canvas picture{encoding.width, encoding.height, pixels.data(), 0};
    record_draw_frame(recorded, frame, picture, times);
    ElapsedClock::time_point start = ElapsedClock::now();
    const std::span<const float> samples = record_sound_frame(sound, settings.fps, frame);
    sound_seconds += elapsed_seconds(start);
    start = ElapsedClock::now();
    // Sound is pushed before the picture; if either push fails, the short-circuit skips the rest
    // and the loop ends at its next test.
    ok = encoder_push_sound(encoder.get(), samples) && encoder_push_picture(encoder.get());
    encoder_seconds += elapsed_seconds(start);
    progress.update(frame + 1);
  }
  const ElapsedClock::time_point finish_start = ElapsedClock::now();
  // An interrupt after the last frame still abandons the file, and finishing is tried only when
  // everything before it succeeded.
  ok = ok && !record_interrupted() && encoder_finish(encoder.get());
  encoder_seconds += elapsed_seconds(finish_start);
  if (!ok) {
    return abandon(file, progress, encoder_error(encoder.get()));
  }
  // The encoder is closed before the pending file is committed.
  encoder.reset();
  std::string error;
  if (!file.commit(error)) {
    return abandon(file, progress, error);
  }
  progress.finish_line();
  // The show's length comes from the frame count, not timeline.end: 9000 frames at 60 fps are 150
  // s.
  const double show_seconds = static_cast<double>(timeline.frame_count) / settings.fps;
  // A ratio below 1 means the recording ran slower than the show plays.
  const double wall = progress.elapsed();
  std::fprintf(stderr,
               "tuk: recorded %s: %.1f s of show in %.1f s, %.2f times as fast as it plays "
               "(scenes %.1f s, film %.1f s, scaling %.1f s, sound %.1f s, waiting for the encoders %.1f s)\n",
               settings.path.c_str(), show_seconds, wall, show_seconds / wall, times.scenes, times.film, times.scaling,
               sound_seconds, encoder_seconds);
  return 0;
}
