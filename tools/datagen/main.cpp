// tuk_datagen DIRECTORY: writes the demo's data set (pictures, tune, film)
// into the directory. tuk_datagen --icons DIRECTORY: writes the program's
// icons into the directory as a hicolor theme (256x256/apps/tuk.png,
// 48x48/apps/tuk.png). The same program always writes the same bytes.

#include "assets/png_write.h"
#include "canvas/canvas.h"
#include "render/render.h"
#include "tools/datagen/avi_writer.h"
#include "tools/datagen/files.h"
#include "tools/datagen/film.h"
#include "tools/datagen/pictures.h"
#include "tools/datagen/tune.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

// Read by LeakSanitizer in the sanitizer build. fontconfig 2.14 loses a few
// blocks while parsing its configuration files on first use; they are not
// ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

void write_icons(const std::filesystem::path& theme) {
  for (int size : {256, 48}) {
    const std::filesystem::path apps = theme / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
    std::filesystem::create_directories(apps);
    write_file(apps / "tuk.png", image_encode_png(picture_icon(size).get()));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool icons = argc == 3 && std::string_view(argv[1]) == "--icons";
  if (argc != 2 && !icons) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n       %s --icons DIRECTORY\n", argv[0], argv[0]);
    return 2;
  }
  try {
    if (icons) {
      write_icons(argv[2]);
      return 0;
    }
    const std::filesystem::path directory = argv[1];
    std::filesystem::create_directories(directory);
    const auto write_picture = [&](const char* name, const OwnedCanvas& picture) {
      write_file(directory / name, image_encode_png(picture.get()));
    };
    write_picture("snow.png", picture_snow());
    write_picture("intro.png", picture_intro());
    write_picture("creds.png", picture_credits());
    write_picture("greets.png", picture_greetings());
    write_picture("card.png", picture_card());
    write_picture("right.png", picture_closing());
    write_picture("scroll.png", picture_scroller());
    write_file(directory / "kelvra.mod", mod_write(tune_kelvra()));
    // The film is drawn by the demo's own renderer into the screen canvas.
    canvas_screen_init();
    sr_init();
    film_write(directory / "dance.avi");
    // The page plays the film in the browser's own video element.
    webm_write_from_avi(directory / "dance.avi", directory / "dance.webm");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tuk_datagen: %s\n", error.what());
    return 1;
  }
  return 0;
}
