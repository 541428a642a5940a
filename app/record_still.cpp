/*
 * Writes one frame of the show as a PNG file. The extension and the pending output are checked
 * before the show opens, so a refused request does no work. The frame is drawn as a recording with
 * the same fps and scale draws it, by stepping the scenes from the start. It is then encoded,
 * written to the temporary file and renamed to the asked-for path.
 */
#include "app/record_still.h"

#include "app/record_frames.h"
#include "assets/png_write.h"
#include "platform/interrupt.h"

#include <cstdio>
#include <fstream>
#include <vector>

int record_still(const StillSettings& settings) {
  if (!record_has_extension(settings.path, ".png")) {
    record_refuse("cannot write a still to " + settings.path + ": the file name must end in .png");
    return RECORD_REFUSED_STATUS;
  }
  PendingFile file = record_create_output(settings.path, "a still");
  if (file.temporary_path().empty()) {
    return RECORD_REFUSED_STATUS;
  }
  platform_catch_interrupts();
  RecordedShow recorded = record_open_show(settings.fps, settings.scale);
  const int64_t frame = record_frame_at(settings.seconds, settings.fps);
  // A moment at or past the end is refused, and the message gives the end in seconds, converted
  // from nanoseconds.
  if (frame >= recorded.timeline.frame_count) {
    char message[96];
    std::snprintf(message, sizeof message, "--still %g: the show ends at %.2f s", settings.seconds,
                  static_cast<double>(recorded.timeline.end) / 1e9);
    record_refuse(message);
    return RECORD_REFUSED_STATUS;
  }
  OwnedCanvas picture(canvas_create(WIDTH * settings.scale, HEIGHT * settings.scale));
  RecordDrawTimes times;
  record_draw_frame(recorded, frame, picture.get(), times);
  // Checked after drawing, which can step many scenes. An interrupted still discards the temporary
  // file and exits with 128 plus the signal.
  if (record_interrupted()) {
    file.discard();
    record_refuse("interrupted; " + settings.path + " not written");
    return 128 + platform_interrupt_signal();
  }
  const std::vector<uint8_t> png = image_encode_png(picture.get());
  std::ofstream(file.temporary_path(), std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  std::string error;
  // commit moves the temporary file to the asked-for path. If that fails, the exit status is the
  // failed status, not the refused one.
  if (!file.commit(error)) {
    record_refuse("cannot write " + settings.path + ": " + error);
    return RECORD_FAILED_STATUS;
  }
  return 0;
}
