#include "display/convert.h"

#include "platform/simd.h"

#include <cstdint>
#include <cstring>

#if TUK_X86_SIMD
#include <immintrin.h>
#endif

namespace {

// One pixel at a time. These formulas define every converter: the vector
// paths produce the same results for whole groups, and these finish the
// pixels left over (or the whole row where there is no vector path).

constexpr uint32_t red_of(uint32_t p) { return (p >> 16) & 0xFF; }
constexpr uint32_t green_of(uint32_t p) { return (p >> 8) & 0xFF; }
constexpr uint32_t blue_of(uint32_t p) { return p & 0xFF; }

// Little-endian stores of any alignment.
inline void store16(uint8_t* d, uint32_t v) {
  d[0] = static_cast<uint8_t>(v);
  d[1] = static_cast<uint8_t>(v >> 8);
}
inline void store24(uint8_t* d, uint32_t v) {
  store16(d, v);
  d[2] = static_cast<uint8_t>(v >> 16);
}
inline void store32(uint8_t* d, uint32_t v) {
  store24(d, v);
  d[3] = static_cast<uint8_t>(v >> 24);
}

inline void put_swap32(uint8_t* d, uint32_t p) { store32(d, blue_of(p) << 16 | green_of(p) << 8 | red_of(p)); }
inline void put_rgba32(uint8_t* d, uint32_t p) {
  store32(d, 0xFF000000u | blue_of(p) << 16 | green_of(p) << 8 | red_of(p));
}
inline void put_rgb24(uint8_t* d, uint32_t p) { store24(d, p); }  // bytes B, G, R
inline void put_bgr24(uint8_t* d, uint32_t p) { store24(d, blue_of(p) << 16 | green_of(p) << 8 | red_of(p)); }
inline void put_rgb565(uint8_t* d, uint32_t p) {
  store16(d, (red_of(p) >> 3) << 11 | (green_of(p) >> 2) << 5 | blue_of(p) >> 3);
}
inline void put_bgr565(uint8_t* d, uint32_t p) {
  store16(d, (blue_of(p) >> 3) << 11 | (green_of(p) >> 2) << 5 | red_of(p) >> 3);
}
inline void put_rgb555(uint8_t* d, uint32_t p) {
  store16(d, (red_of(p) >> 3) << 10 | (green_of(p) >> 3) << 5 | blue_of(p) >> 3);
}
inline void put_bgr555(uint8_t* d, uint32_t p) {
  store16(d, (blue_of(p) >> 3) << 10 | (green_of(p) >> 3) << 5 | red_of(p) >> 3);
}

// Converts whole groups from the start of a row and returns how many pixels it did.
using GroupFn = int32_t (*)(const uint32_t* source, uint8_t* destination, int32_t count);

#if TUK_X86_SIMD

// --- SSE2: every x86-64 has it. ---

inline __m128i load4(const uint32_t* source) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(source)); }
inline void store_bytes16(uint8_t* destination, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(destination), v);
}

// Four pixels with red and blue exchanged and the top byte cleared: the two
// 16-bit halves of each pixel's 0x00RR00BB trade places.
inline __m128i swap_red_blue(__m128i p) {
  const __m128i red_blue = _mm_and_si128(p, _mm_set1_epi32(0x00FF00FF));
  const __m128i green = _mm_and_si128(p, _mm_set1_epi32(0x0000FF00));
  constexpr int SWAP_HALVES = _MM_SHUFFLE(2, 3, 0, 1);
  const __m128i swapped = _mm_shufflehi_epi16(_mm_shufflelo_epi16(red_blue, SWAP_HALVES), SWAP_HALVES);
  return _mm_or_si128(swapped, green);
}

int32_t swap32_sse2(const uint32_t* source, uint8_t* destination, int32_t count) {
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    store_bytes16(destination + i * 4, swap_red_blue(load4(source + i)));
    store_bytes16(destination + i * 4 + 16, swap_red_blue(load4(source + i + 4)));
  }
  return i;
}

int32_t rgba32_sse2(const uint32_t* source, uint8_t* destination, int32_t count) {
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    store_bytes16(destination + i * 4, _mm_or_si128(swap_red_blue(load4(source + i)), opaque));
    store_bytes16(destination + i * 4 + 16, _mm_or_si128(swap_red_blue(load4(source + i + 4)), opaque));
  }
  return i;
}

// Four pixels' low three bytes packed into the low 12 bytes.
inline __m128i pack_three_bytes(__m128i p) {
  const __m128i even = _mm_and_si128(p, _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF));
  const __m128i odd = _mm_srli_epi64(_mm_and_si128(p, _mm_set_epi32(0x00FFFFFF, 0, 0x00FFFFFF, 0)), 8);
  const __m128i pairs = _mm_or_si128(even, odd);  // 6 bytes at the bottom of each half
  const __m128i high_pair = _mm_slli_si128(_mm_unpackhi_epi64(pairs, _mm_setzero_si128()), 6);
  return _mm_or_si128(_mm_move_epi64(pairs), high_pair);
}

// Four runs of 12 bytes (each at the bottom of its register) as 48 contiguous bytes.
inline void store48(uint8_t* destination, __m128i a, __m128i b, __m128i c, __m128i d) {
  store_bytes16(destination, _mm_or_si128(a, _mm_slli_si128(b, 12)));
  store_bytes16(destination + 16, _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
  store_bytes16(destination + 32, _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
}

template <bool SWAP>
int32_t packed24_sse2(const uint32_t* source, uint8_t* destination, int32_t count) {
  auto pack = [](const uint32_t* s) {
    const __m128i p = load4(s);
    return pack_three_bytes(SWAP ? swap_red_blue(p) : p);
  };
  int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    store48(destination + static_cast<std::ptrdiff_t>(i) * 3, pack(source + i), pack(source + i + 4),
            pack(source + i + 8), pack(source + i + 12));
  }
  return i;
}

// 16-bit formats by one multiply-add: masking leaves the kept bits of blue in
// the low 16-bit half of each pixel and those of red in the high half; the
// multiply-add scales each half to its field and sums them, green is or-ed in
// at its own place, and a shift brings the word down. The multipliers are
// (red's factor) << 16 | (blue's factor).
constexpr int32_t RGB565_MULTIPLIERS = 0x20000004;  // red to bits 16-20, blue to 5-9
constexpr int32_t BGR565_MULTIPLIERS = 0x00042000;  // red to bits 5-9, blue to 16-20
constexpr int32_t RGB555_MULTIPLIERS = 0x20000008;  // red to bits 16-20, blue to 6-10
constexpr int32_t BGR555_MULTIPLIERS = 0x00082000;  // red to bits 6-10, blue to 16-20

// 5-6-5 forms the word at bits 5-20; the shift pair leaves it sign-extended
// at bits 0-15 so that the signed 32-to-16 pack keeps it exactly. 5-5-5 forms
// it at bits 6-20, below 0x8000 after the shift.
template <int32_t MULTIPLIERS, bool SIX_BIT_GREEN>
inline __m128i pack16(__m128i p) {
  const __m128i red_blue = _mm_and_si128(p, _mm_set1_epi32(0x00F800F8));
  const __m128i green = _mm_and_si128(p, _mm_set1_epi32(SIX_BIT_GREEN ? 0xFC00 : 0xF800));
  const __m128i word = _mm_or_si128(_mm_madd_epi16(red_blue, _mm_set1_epi32(MULTIPLIERS)), green);
  return SIX_BIT_GREEN ? _mm_srai_epi32(_mm_slli_epi32(word, 11), 16) : _mm_srli_epi32(word, 6);
}

template <int32_t MULTIPLIERS, bool SIX_BIT_GREEN>
int32_t packed16_sse2(const uint32_t* source, uint8_t* destination, int32_t count) {
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    store_bytes16(destination + i * 2, _mm_packs_epi32(pack16<MULTIPLIERS, SIX_BIT_GREEN>(load4(source + i)),
                                                       pack16<MULTIPLIERS, SIX_BIT_GREEN>(load4(source + i + 4))));
  }
  return i;
}

// --- AVX2: the same steps on eight pixels a register, taken when the
// processor has it. Byte shuffles replace the masking for the 32- and 24-bit
// layouts. ---

[[gnu::target("avx2")]] inline __m256i load8(const uint32_t* source) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source));
}
[[gnu::target("avx2")]] inline void store_bytes32(uint8_t* destination, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination), v);
}

// Byte picks for each 16-byte lane (-1 writes zero).
[[gnu::target("avx2")]] inline __m256i lane_shuffle(__m128i picks) { return _mm256_broadcastsi128_si256(picks); }

[[gnu::target("avx2")]] int32_t swap32_avx2(const uint32_t* source, uint8_t* destination, int32_t count) {
  const __m256i picks = lane_shuffle(_mm_setr_epi8(2, 1, 0, -1, 6, 5, 4, -1, 10, 9, 8, -1, 14, 13, 12, -1));
  int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    store_bytes32(destination + i * 4, _mm256_shuffle_epi8(load8(source + i), picks));
    store_bytes32(destination + i * 4 + 32, _mm256_shuffle_epi8(load8(source + i + 8), picks));
  }
  return i;
}

[[gnu::target("avx2")]] int32_t rgba32_avx2(const uint32_t* source, uint8_t* destination, int32_t count) {
  const __m256i picks = lane_shuffle(_mm_setr_epi8(2, 1, 0, -1, 6, 5, 4, -1, 10, 9, 8, -1, 14, 13, 12, -1));
  const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    store_bytes32(destination + i * 4, _mm256_or_si256(_mm256_shuffle_epi8(load8(source + i), picks), opaque));
    store_bytes32(destination + i * 4 + 32, _mm256_or_si256(_mm256_shuffle_epi8(load8(source + i + 8), picks), opaque));
  }
  return i;
}

template <bool SWAP>
[[gnu::target("avx2")]] int32_t packed24_avx2(const uint32_t* source, uint8_t* destination, int32_t count) {
  // Each lane's four pixels become 12 bytes at the bottom of the lane.
  const __m256i picks = SWAP ? lane_shuffle(_mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1))
                             : lane_shuffle(_mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
  int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m256i low = _mm256_shuffle_epi8(load8(source + i), picks);
    const __m256i high = _mm256_shuffle_epi8(load8(source + i + 8), picks);
    store48(destination + static_cast<std::ptrdiff_t>(i) * 3, _mm256_castsi256_si128(low),
            _mm256_extracti128_si256(low, 1), _mm256_castsi256_si128(high), _mm256_extracti128_si256(high, 1));
  }
  return i;
}

// Here the word is only shifted down: the unsigned 32-to-16 pack keeps
// every 16-bit value.
template <int32_t MULTIPLIERS, bool SIX_BIT_GREEN>
[[gnu::target("avx2")]] inline __m256i pack16_avx2(__m256i p) {
  const __m256i red_blue = _mm256_and_si256(p, _mm256_set1_epi32(0x00F800F8));
  const __m256i green = _mm256_and_si256(p, _mm256_set1_epi32(SIX_BIT_GREEN ? 0xFC00 : 0xF800));
  const __m256i word = _mm256_or_si256(_mm256_madd_epi16(red_blue, _mm256_set1_epi32(MULTIPLIERS)), green);
  return _mm256_srli_epi32(word, SIX_BIT_GREEN ? 5 : 6);
}

template <int32_t MULTIPLIERS, bool SIX_BIT_GREEN>
[[gnu::target("avx2")]] inline __m256i pack16_avx2(const uint32_t* source) {
  // The pack works within 16-byte lanes; the permute puts the four 8-byte
  // quarters back in pixel order.
  const __m256i words = _mm256_packus_epi32(pack16_avx2<MULTIPLIERS, SIX_BIT_GREEN>(load8(source)),
                                            pack16_avx2<MULTIPLIERS, SIX_BIT_GREEN>(load8(source + 8)));
  return _mm256_permute4x64_epi64(words, _MM_SHUFFLE(3, 1, 2, 0));
}

template <int32_t MULTIPLIERS, bool SIX_BIT_GREEN>
[[gnu::target("avx2")]] int32_t packed16_avx2(const uint32_t* source, uint8_t* destination, int32_t count) {
  int32_t i = 0;
  for (; i + 32 <= count; i += 32) {
    store_bytes32(destination + i * 2, pack16_avx2<MULTIPLIERS, SIX_BIT_GREEN>(source + i));
    store_bytes32(destination + i * 2 + 32, pack16_avx2<MULTIPLIERS, SIX_BIT_GREEN>(source + i + 16));
  }
  for (; i + 16 <= count; i += 16) {
    store_bytes32(destination + i * 2, pack16_avx2<MULTIPLIERS, SIX_BIT_GREEN>(source + i));
  }
  return i;
}

#endif

struct VectorPaths {
  GroupFn sse2 = nullptr;
  GroupFn avx2 = nullptr;
};

#if TUK_X86_SIMD
constexpr VectorPaths SWAP32_PATHS{swap32_sse2, swap32_avx2};
constexpr VectorPaths RGBA32_PATHS{rgba32_sse2, rgba32_avx2};
constexpr VectorPaths RGB24_PATHS{packed24_sse2<false>, packed24_avx2<false>};
constexpr VectorPaths BGR24_PATHS{packed24_sse2<true>, packed24_avx2<true>};
constexpr VectorPaths RGB565_PATHS{packed16_sse2<RGB565_MULTIPLIERS, true>, packed16_avx2<RGB565_MULTIPLIERS, true>};
constexpr VectorPaths BGR565_PATHS{packed16_sse2<BGR565_MULTIPLIERS, true>, packed16_avx2<BGR565_MULTIPLIERS, true>};
constexpr VectorPaths RGB555_PATHS{packed16_sse2<RGB555_MULTIPLIERS, false>, packed16_avx2<RGB555_MULTIPLIERS, false>};
constexpr VectorPaths BGR555_PATHS{packed16_sse2<BGR555_MULTIPLIERS, false>, packed16_avx2<BGR555_MULTIPLIERS, false>};
#else
constexpr VectorPaths SWAP32_PATHS, RGBA32_PATHS, RGB24_PATHS, BGR24_PATHS, RGB565_PATHS, BGR565_PATHS, RGB555_PATHS,
    BGR555_PATHS;
#endif

template <void (*PUT)(uint8_t*, uint32_t), int BYTES>
void convert_row(const uint32_t* source, uint8_t* destination, int32_t count, [[maybe_unused]] VectorPaths paths) {
  int32_t done = 0;
#if TUK_X86_SIMD
  switch (simd_level()) {
    case SimdLevel::avx2:
      done = paths.avx2(source, destination, count);
      break;
    case SimdLevel::sse2:
      done = paths.sse2(source, destination, count);
      break;
    case SimdLevel::scalar:
      break;
  }
#endif
  for (int32_t i = done; i < count; ++i) {
    PUT(destination + static_cast<std::ptrdiff_t>(i) * BYTES, source[i]);
  }
}

}  // namespace

void convert_block_copy(void* destination, const void* source, std::size_t byte_count) {
  std::memcpy(destination, source, byte_count);
}

void convert_frame(ConvertRowFn converter, int32_t bytes_per_pixel, const uint8_t* source, int32_t source_stride,
                   uint8_t* destination, int32_t destination_pitch, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) {
    return;
  }
  if (source_stride == width * 4 && destination_pitch == width * bytes_per_pixel &&
      static_cast<int64_t>(width) * height <= INT32_MAX) {
    converter(reinterpret_cast<const uint32_t*>(source), destination, width * height);
    return;
  }
  for (int32_t row = 0; row < height; ++row) {
    converter(reinterpret_cast<const uint32_t*>(source + static_cast<std::ptrdiff_t>(row) * source_stride),
              destination + static_cast<std::ptrdiff_t>(row) * destination_pitch, width);
  }
}

void convert_copy32(const uint32_t* source, uint8_t* destination, int32_t count) {
  convert_block_copy(destination, source, static_cast<std::size_t>(count) * 4);
}

void convert_swap32(const uint32_t* source, uint8_t* destination, int32_t count) {
  convert_row<put_swap32, 4>(source, destination, count, SWAP32_PATHS);
}
void convert_rgba32(const uint32_t* source, uint8_t* destination, int32_t count) {
  convert_row<put_rgba32, 4>(source, destination, count, RGBA32_PATHS);
}
void convert_rgb24(const uint32_t* source, uint8_t* destination, int32_t count) {
  convert_row<put_rgb24, 3>(source, destination, count, RGB24_PATHS);
}
void convert_bgr24(const uint32_t* source, uint8_t* destination, int32_t count) {
  convert_row<put_bgr24, 3>(source, destination, count, BGR24_PATHS);
}
void convert_rgb565(const uint32_t* source, uint8_t* destination, int32_t count) {
  convert_row<put_rgb565, 2>(source, destination, count, RGB565_PATHS);
}
void convert_bgr565(const uint32_t* source, uint8_t* destination, int32_t count) {
  convert_row<put_bgr565, 2>(source, destination, count, BGR565_PATHS);
}
void convert_rgb555(const uint32_t* source, uint8_t* destination, int32_t count) {
  convert_row<put_rgb555, 2>(source, destination, count, RGB555_PATHS);
}
void convert_bgr555(const uint32_t* source, uint8_t* destination, int32_t count) {
  convert_row<put_bgr555, 2>(source, destination, count, BGR555_PATHS);
}

ConvertRowFn convert_select(int32_t bits, uint32_t red_mask, uint32_t green_mask, uint32_t blue_mask) {
  struct Entry {
    int32_t bits;
    uint32_t red_mask, green_mask, blue_mask;
    ConvertRowFn converter;
  };
  static constexpr Entry TABLE[] = {
      {32, 0x00FF0000, 0x0000FF00, 0x000000FF, convert_copy32},
      {32, 0x000000FF, 0x0000FF00, 0x00FF0000, convert_swap32},
      {24, 0xFF0000, 0x00FF00, 0x0000FF, convert_rgb24},
      {24, 0x0000FF, 0x00FF00, 0xFF0000, convert_bgr24},
      {16, 0xF800, 0x07E0, 0x001F, convert_rgb565},
      {16, 0x001F, 0x07E0, 0xF800, convert_bgr565},
      {16, 0x7C00, 0x03E0, 0x001F, convert_rgb555},
      {16, 0x001F, 0x03E0, 0x7C00, convert_bgr555},
  };
  for (const Entry& entry : TABLE) {
    if (entry.bits == bits && entry.red_mask == red_mask && entry.green_mask == green_mask &&
        entry.blue_mask == blue_mask) {
      return entry.converter;
    }
  }
  return nullptr;
}
