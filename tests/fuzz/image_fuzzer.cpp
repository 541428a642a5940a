// Arbitrary bytes as a PNG asset: through asset_read into image_load_png.
#include "assets/image.h"
#include "platform/message_box.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

// libpng and zlib are not instrumented, so coverage alone cannot tell the
// fuzzer that an input decoded into something new. These counters add the
// outcome as a feature: size class, alpha flag and corner pixels of every
// picture that came back, so decodable inputs of each kind stay in the corpus.
__attribute__((used, section("__libfuzzer_extra_counters"))) uint8_t outcome_counters[4096];

namespace {

void ignore_message_box(const char*, const char*) {}

void count_outcome(const Canvas& canvas) {
  const std::size_t last = static_cast<std::size_t>(canvas.width) * static_cast<std::size_t>(canvas.height) - 1;
  uint32_t hash = 2166136261u;
  for (const uint32_t value : {uint32_t(canvas.width % 16), uint32_t(canvas.height % 16), uint32_t(canvas.has_alpha),
                               canvas.pixels[0], canvas.pixels[last]}) {
    hash = (hash ^ value) * 16777619u;
  }
  outcome_counters[hash % sizeof outcome_counters] = 1;
}

// A decode either fails whole or gives a complete canvas.
bool is_well_formed(const Canvas& canvas) {
  if (canvas.pixels == nullptr) {
    return canvas.width == 0 && canvas.height == 0 && canvas.has_alpha == 0;
  }
  return canvas.width > 0 && canvas.height > 0 && (canvas.has_alpha == 0 || canvas.has_alpha == 1);
}

uint32_t read_u32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | uint32_t{bytes[3]};
}

// Rewrites the CRC of every whole chunk, so that mutations reach past the
// checksum test into the chunk parsers, inflate and the row transformations.
void mend_chunk_crcs(uint8_t* bytes, std::size_t size) {
  constexpr uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size < sizeof SIGNATURE || std::memcmp(bytes, SIGNATURE, sizeof SIGNATURE) != 0) {
    return;
  }
  std::size_t at = sizeof SIGNATURE;
  while (at + 12 <= size) {
    const std::size_t length = read_u32(bytes + at);
    if (length > size - at - 12) {
      return;
    }
    const uLong crc = crc32(0, bytes + at + 4, static_cast<uInt>(length + 4));
    for (std::size_t i = 0; i < 4; ++i) {
      bytes[at + 8 + length + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    }
    at += length + 12;
  }
}

}  // namespace

extern "C" std::size_t LLVMFuzzerMutate(uint8_t* data, std::size_t size, std::size_t max_size);

extern "C" std::size_t LLVMFuzzerCustomMutator(uint8_t* data, std::size_t size, std::size_t max_size,
                                               unsigned int seed) {
  size = LLVMFuzzerMutate(data, size, max_size);
  // One mutation in eight keeps its broken CRCs, for the checksum errors themselves.
  if (seed % 8 != 0) {
    mend_chunk_crcs(data, size);
  }
  return size;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform_set_message_box_hook(ignore_message_box);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
  if (size > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
    return -1;
  }
  AssetBlob blob;
  std::memcpy(blob.name, "fuzz.png", sizeof "fuzz.png");
  blob.data = static_cast<uint8_t*>(std::malloc(std::max<std::size_t>(size, 1)));
  std::memcpy(blob.data, bytes, size);
  blob.size = static_cast<int32_t>(size);

  Canvas canvas = image_load_png(blob);
  if (!is_well_formed(canvas)) {
    std::abort();
  }
  if (canvas.pixels != nullptr) {
    count_outcome(canvas);
  }
  canvas_release(canvas);
  return 0;
}
