// Writes the AVI fuzzer's seed corpus: small films of each layout the reader
// and the decoder take. Deterministic, so the committed files can be written
// again byte for byte: write_avi_seeds tests/fuzz/avi_corpus
#include "tests/support/avi_builder.h"
#include "tests/support/jpeg_encoder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

uint32_t gradient(int x, int y) {
  return static_cast<uint32_t>(x * 16) << 16 | static_cast<uint32_t>(y * 16) << 8 | 0x80;
}

AviBytes picture(int width, int height, JpegLayout layout, bool progressive = false) {
  JpegEncoding encoding{width, height, layout, 50, progressive};
  return jpeg_encode(encoding, gradient);
}

AviBytes sound(std::size_t bytes) {
  AviBytes samples(bytes);
  for (std::size_t i = 0; i < bytes; ++i) {
    samples[i] = static_cast<uint8_t>(i * 37);
  }
  return samples;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  const std::filesystem::path directory = argv[1];
  std::filesystem::create_directories(directory);
  const auto write = [&](const char* name, const AviBytes& bytes) {
    std::ofstream(directory / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  // Pictures and 16-bit stereo sound, one after the other, as the data set's film.
  write("420-stereo.avi", avi_file({avi_video_stream("MJPG"), avi_audio_stream(1, 2, 8000, 16)},
                                   {avi_chunk("00dc", picture(16, 16, JPEG_420)), avi_chunk("01wb", sound(1280)),
                                    avi_chunk("00dc", picture(16, 16, JPEG_420)), avi_chunk("01wb", sound(1280))}));
  // Sound first, 8-bit mono, a picture left out, a rec list, odd sizes.
  write("grey-mono-rec.avi",
        avi_file(
            {avi_audio_stream(1, 1, 11025, 8), avi_video_stream("mjpg", 1001, 30000)},
            {avi_chunk("01dc", picture(13, 11, JPEG_GREY)), avi_chunk("00wb", sound(367)), avi_chunk("01dc", {}),
             avi_list("LIST", "rec ", {avi_chunk("01db", picture(13, 11, JPEG_GREY)), avi_chunk("00wb", sound(9))})}));
  // 4:2:2 and a progressive 4:4:4 picture, the second in an OpenDML continuation.
  write("422-444-avix.avi",
        avi_file({avi_video_stream("JPEG")}, {avi_chunk("00dc", picture(24, 10, JPEG_422))},
                 {avi_list("RIFF", "AVIX",
                           {avi_list("LIST", "movi", {avi_chunk("00dc", picture(9, 7, JPEG_444, true))})})}));
  return 0;
}
