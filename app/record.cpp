#include "app/record.h"

#include "app/data_places.h"
#include "app/music.h"
#include "app/record_sound.h"
#include "app/scene.h"
#include "app/video.h"
#include "assets/asset.h"
#include "assets/png_write.h"
#include "canvas/canvas.h"
#include "canvas/rescale.h"
#include "platform/film_frames.h"
#include "platform/interrupt.h"
#include "platform/message_box.h"
#include "platform/pending_file.h"
#include "platform/program.h"
#include "platform/sound_render.h"
#include "render/render.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

constexpr double NANOSECONDS = 1e9;
// How often progress is reported: redrawn in place on a terminal, a new line
// otherwise (a log should not fill up with them).
constexpr double TERMINAL_PROGRESS_SECONDS = 0.25;
constexpr double LOG_PROGRESS_SECONDS = 5.0;

void refuse(const std::string& message) { std::fprintf(stderr, "tuk: %s\n", message.c_str()); }

bool interrupted() { return platform_interrupt_signal() != 0; }

// The boxes' text already went to standard error; there is no screen to show them on.
void no_message_box(const char*, const char*) {}

std::string lower_case(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The show as live start-up leaves it, minus the window, the presents, the
// music device and the timer: the screen and the renderer (the scenes are
// set up once needed).
void start_show_without_screen() {
  platform_set_message_box_hook(no_message_box);
  data_report_missing(asset_source);
  canvas_screen_init();
  sr_init();  // takes a copy of screen_canvas as its target
  canvas_screen_clear();
  sr_enable(SR_TEXTURE);
  sr_enable(SR_RESERVED_1002);
}

// Where the show stands while its frames are made one after another.
struct Show {
  ShowTimeline timeline;
  ShowClock clock;
  int scale = 1;
  FilmFramesHandle film;
  int film_pass = 1;  // the playback the film's reader is in
  bool scenes_ready = false;
};

Show open_show(int fps, int scale) {
  start_show_without_screen();
  Show show;
  show.scale = scale;
  const std::optional<std::string> film_path = asset_find(asset_source, VIDEO_FILE);
  std::string film_error;
  show.film = film_frames_open(film_path.value_or(VIDEO_FILE).c_str(), WIDTH * scale, HEIGHT * scale, &film_error);
  if (!show.film && film_path) {
    data_report_unusable(VIDEO_FILE, "not a film that can be played: " + film_error);
  }
  show.timeline = show_timeline(fps, show.film ? film_frames_length(show.film.get()) : 0);
  show.clock = show_clock_start(fps);
  return show;
}

void step_scenes_to(Show& show, int64_t frame) {
  if (!show.scenes_ready) {
    scene_setup();
    show.scenes_ready = true;
  }
  while (show.clock.frame < frame) {
    show_clock_step(show.clock);
  }
}

struct DrawTimes {
  double scenes = 0;
  double film = 0;
  double scaling = 0;
};

double seconds_since(Clock::time_point start) { return Seconds(Clock::now() - start).count(); }

// Draws frame n of the timeline into `target` (the output size); frames come
// in increasing order.
void draw_frame(Show& show, int64_t frame, Canvas& target, DrawTimes& times) {
  const ShowFrame shown = show_timeline_frame(show.timeline, frame);
  if (shown.picture == ShowPicture::film) {
    Clock::time_point start = Clock::now();
    if (shown.pass != show.film_pass) {
      film_frames_rewind(show.film.get());
      show.film_pass = shown.pass;
    }
    // Decoded at the output size already.
    const std::span<const uint32_t> picture = film_frames_picture_at(show.film.get(), shown.film_time);
    std::copy(picture.begin(), picture.end(), target.pixels);
    times.film += seconds_since(start);
    if (!picture.empty()) {
      return;
    }
  }
  // The last scene frame stays on the screen while the finale shows nothing.
  Clock::time_point start = Clock::now();
  step_scenes_to(show, shown.picture == ShowPicture::scene ? frame : show.timeline.finale_frame - 1);
  times.scenes += seconds_since(start);
  start = Clock::now();
  canvas_enlarge(screen_canvas, target, show.scale);
  times.scaling += seconds_since(start);
}

// The sound of the recording, frame by frame: the tune from the start of the
// show, and the film's sound track under each playback.
struct ShowSound {
  SoundRenderHandle tune;
  std::vector<float> film;
  std::vector<int64_t> pass_starts;  // sample frame where each playback's sound starts
  std::vector<float> frame_samples;
};

ShowSound open_sound(const Show& show) {
  ShowSound sound;
  AssetBlob module = asset_load(asset_source, MUSIC_FILE);
  std::string tune_error;
  sound.tune = sound_render_open(module.data, static_cast<std::size_t>(module.size), &tune_error);
  if (!sound.tune && module.data) {
    data_report_unusable(MUSIC_FILE, "not a module that can be played: " + tune_error);
  }
  asset_release(module);
  if (show.timeline.pass_length > 0) {
    const std::string film_path = asset_find(asset_source, VIDEO_FILE).value_or(VIDEO_FILE);
    sound.film = film_sound_read(film_path.c_str(), RECORD_SAMPLE_RATE);
    for (int pass = 1; pass <= show.timeline.passes; ++pass) {
      const double start = static_cast<double>(show_pass_start(show.timeline, pass));
      sound.pass_starts.push_back(std::llround(start * RECORD_SAMPLE_RATE / NANOSECONDS));
    }
  }
  return sound;
}

std::span<const float> frame_sound(ShowSound& sound, int fps, int64_t frame) {
  const int64_t first = show_sample_position(fps, RECORD_SAMPLE_RATE, frame);
  const int64_t end = show_sample_position(fps, RECORD_SAMPLE_RATE, frame + 1);
  sound.frame_samples.assign(static_cast<std::size_t>(2 * (end - first)), 0.0f);
  if (sound.tune) {
    sound_render_read(sound.tune.get(), RECORD_SAMPLE_RATE, sound.frame_samples);
  }
  for (std::size_t pass = 0; pass < sound.pass_starts.size(); ++pass) {
    const int64_t pass_end =
        pass + 1 < sound.pass_starts.size() ? sound.pass_starts[pass + 1] : std::numeric_limits<int64_t>::max();
    sound_add_track(sound.frame_samples, first, sound.film, sound.pass_starts[pass], pass_end);
  }
  sound_soft_limit(sound.frame_samples);
  return sound.frame_samples;
}

// Progress on standard error while recording.
class Progress {
 public:
  Progress(std::string path, double total_seconds, int fps)
      : path_(std::move(path)),
        total_seconds_(total_seconds),
        fps_(fps),
        terminal_(platform_stderr_is_terminal()),
        start_(Clock::now()),
        last_report_(start_) {}

  void update(int64_t frames_done) {
    const Clock::time_point now = Clock::now();
    if (Seconds(now - last_report_).count() < (terminal_ ? TERMINAL_PROGRESS_SECONDS : LOG_PROGRESS_SECONDS)) {
      return;
    }
    last_report_ = now;
    const double elapsed = Seconds(now - start_).count();
    const std::string line = record_progress_line(path_, static_cast<double>(frames_done) / fps_, total_seconds_, fps_,
                                                  static_cast<double>(frames_done) / elapsed);
    if (terminal_) {
      // Spaces wipe the end of a longer line before it.
      std::fprintf(stderr, "\r%s   ", line.c_str());
      wrote_in_place_ = true;
    } else {
      std::fprintf(stderr, "%s\n", line.c_str());
    }
    std::fflush(stderr);
  }

  // Ends a line redrawn in place, before anything else is written.
  void finish_line() {
    if (wrote_in_place_) {
      std::fputc('\n', stderr);
      wrote_in_place_ = false;
    }
  }

  double elapsed() const { return Seconds(Clock::now() - start_).count(); }

 private:
  std::string path_;
  double total_seconds_;
  int fps_;
  bool terminal_;
  Clock::time_point start_;
  Clock::time_point last_report_;
  bool wrote_in_place_ = false;
};

// A failed or interrupted recording: the temporary file goes, the reason is
// told, and FILE is as it was.
int abandon(PendingFile& file, Progress& progress, const std::string& reason) {
  file.discard();
  progress.finish_line();
  const int signal = platform_interrupt_signal();
  if (signal != 0) {
    refuse("recording interrupted; " + file.path() + " not written");
    return 128 + signal;
  }
  refuse("recording failed: " + reason + "; " + file.path() + " not written");
  return RECORD_FAILED_STATUS;
}

PendingFile create_output(const std::string& path, const std::string& what) {
  std::string error;
  PendingFile file = PendingFile::create(path, error);
  if (file.temporary_path().empty()) {
    refuse("cannot write " + what + " to " + path + ": " + error);
  }
  return file;
}

}  // namespace

std::optional<EncoderFormat> record_format_for(const std::string& path) {
  const std::string name = lower_case(path);
  if (ends_with(name, ".mp4")) {
    return EncoderFormat::mp4;
  }
  if (ends_with(name, ".webm")) {
    return EncoderFormat::webm;
  }
  return std::nullopt;
}

int64_t record_frame_at(double seconds, int fps) {
  // A moment given in decimals (0.1 at 30 frames a second) lands on its frame
  // although the product is a hair below a whole number in binary.
  return static_cast<int64_t>(std::floor(seconds * fps + 1e-9));
}

std::string record_progress_line(const std::string& path, double done_seconds, double total_seconds, int fps,
                                 double frames_per_second) {
  const double frames_left = std::max(0.0, total_seconds - done_seconds) * fps;
  const auto seconds_left = frames_per_second > 0 ? static_cast<long>(std::ceil(frames_left / frames_per_second)) : 0L;
  char line[512];
  std::snprintf(line, sizeof line, "tuk: recording %s: %.1f s of %.1f s, %.0f frames/s, %ld:%02ld left", path.c_str(),
                done_seconds, total_seconds, frames_per_second, seconds_left / 60, seconds_left % 60);
  return line;
}

int record_show(const RecordSettings& settings) {
  const std::optional<EncoderFormat> format = record_format_for(settings.path);
  if (!format) {
    refuse("cannot record to " + settings.path +
           ": unknown file type; use .mp4 (H.264 and AAC) or .webm (VP9 and Opus)");
    return RECORD_REFUSED_STATUS;
  }
  if (const EncoderElement* missing = encoder_missing_element(*format)) {
    refuse("cannot record " + std::string(*format == EncoderFormat::mp4 ? ".mp4" : ".webm") +
           " files: the GStreamer element " + missing->factory + " is missing; install the Debian package " +
           missing->package);
    return RECORD_REFUSED_STATUS;
  }
  // Caught before the file exists: an interrupt is then always told, and
  // ends with 128 + its number.
  platform_catch_interrupts();
  PendingFile file = create_output(settings.path, "a recording");
  if (file.temporary_path().empty()) {
    return RECORD_REFUSED_STATUS;
  }

  Show show = open_show(settings.fps, settings.scale);
  ShowSound sound = open_sound(show);
  const ShowTimeline& timeline = show.timeline;
  Progress progress(settings.path, static_cast<double>(timeline.end) / NANOSECONDS, settings.fps);

  EncoderSettings encoding;
  encoding.format = *format;
  encoding.quality = settings.quality;
  encoding.path = file.temporary_path();
  encoding.width = WIDTH * settings.scale;
  encoding.height = HEIGHT * settings.scale;
  encoding.fps = settings.fps;
  encoding.sample_rate = RECORD_SAMPLE_RATE;
  encoding.should_stop = interrupted;
  EncoderHandle encoder = encoder_open(encoding);

  DrawTimes times;
  double sound_seconds = 0;
  double encoder_seconds = 0;
  bool ok = encoder_error(encoder.get()).empty();
  for (int64_t frame = 0; ok && frame < timeline.frame_count; ++frame) {
    if (interrupted()) {
      ok = false;
      break;
    }
    const std::span<uint32_t> pixels = encoder_picture(encoder.get());
    Canvas picture{encoding.width, encoding.height, pixels.data(), 0};
    draw_frame(show, frame, picture, times);
    Clock::time_point start = Clock::now();
    const std::span<const float> samples = frame_sound(sound, settings.fps, frame);
    sound_seconds += seconds_since(start);
    start = Clock::now();
    ok = encoder_push_sound(encoder.get(), samples) && encoder_push_picture(encoder.get());
    encoder_seconds += seconds_since(start);
    progress.update(frame + 1);
  }
  const Clock::time_point finish_start = Clock::now();
  ok = ok && !interrupted() && encoder_finish(encoder.get());
  encoder_seconds += seconds_since(finish_start);
  if (!ok) {
    return abandon(file, progress, encoder_error(encoder.get()));
  }
  encoder.reset();
  std::string error;
  if (!file.commit(error)) {
    return abandon(file, progress, error);
  }
  progress.finish_line();
  const double show_seconds = static_cast<double>(timeline.frame_count) / settings.fps;
  const double wall = progress.elapsed();
  std::fprintf(stderr,
               "tuk: recorded %s: %.1f s of show in %.1f s, %.2f times as fast as it plays "
               "(scenes %.1f s, film %.1f s, scaling %.1f s, sound %.1f s, waiting for the encoders %.1f s)\n",
               settings.path.c_str(), show_seconds, wall, show_seconds / wall, times.scenes, times.film, times.scaling,
               sound_seconds, encoder_seconds);
  return 0;
}

int record_still(const StillSettings& settings) {
  if (!ends_with(lower_case(settings.path), ".png")) {
    refuse("cannot write a still to " + settings.path + ": the file name must end in .png");
    return RECORD_REFUSED_STATUS;
  }
  platform_catch_interrupts();
  PendingFile file = create_output(settings.path, "a still");
  if (file.temporary_path().empty()) {
    return RECORD_REFUSED_STATUS;
  }
  Show show = open_show(settings.fps, settings.scale);
  const int64_t frame = record_frame_at(settings.seconds, settings.fps);
  if (frame >= show.timeline.frame_count) {
    char message[96];
    std::snprintf(message, sizeof message, "--still %g: the show ends at %.2f s", settings.seconds,
                  static_cast<double>(show.timeline.end) / NANOSECONDS);
    refuse(message);
    return RECORD_REFUSED_STATUS;
  }
  OwnedCanvas picture(canvas_create(WIDTH * settings.scale, HEIGHT * settings.scale));
  DrawTimes times;
  draw_frame(show, frame, picture.get(), times);
  if (interrupted()) {
    file.discard();
    refuse("interrupted; " + settings.path + " not written");
    return 128 + platform_interrupt_signal();
  }
  const std::vector<uint8_t> png = image_encode_png(picture.get());
  std::string error;
  if (!file.write(std::as_bytes(std::span(png)), error) || !file.commit(error)) {
    file.discard();
    refuse(settings.path + " not written: " + error);
    return RECORD_FAILED_STATUS;
  }
  return 0;
}
