// tuk_datagen DIRECTORY: writes the demo's data set (pictures, tune, video)
// into the directory. The same program always writes the same bytes.

#include "tools/datagen/files.h"
#include "tools/datagen/pictures.h"
#include "tools/datagen/png_writer.h"
#include "tools/datagen/tune.h"

#include <cstdio>
#include <exception>
#include <filesystem>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  try {
    const std::filesystem::path directory = argv[1];
    std::filesystem::create_directories(directory);
    write_file(directory / "kelvra.mod", mod_write(tune_kelvra()));
    write_file(directory / "snow.png", png_encode(picture_snow().get()));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tuk_datagen: %s\n", error.what());
    return 1;
  }
  return 0;
}
