/*
 * Builds AVI files as byte vectors, inside out: little-endian integer and four-character-code
 * writers feed avi_chunk, which every other builder ends in. Lists, stream headers and whole files
 * are therefore nested chunks. avi_file puts stream lists from avi_video_stream or
 * avi_audio_stream, and movi chunks the caller makes, into a fixed RIFF AVI layout. No value is
 * checked, so malformed input gives malformed files.
 */
#include "tests/support/avi_builder.h"

#include <cstring>

namespace {

// Little-endian, low byte first: 0x12345678 becomes 78 56 34 12.
void put_u32(AviBytes& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
}

void put_u16(AviBytes& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

// Copies exactly four bytes and writes no terminator, so `id` needs at least four characters.
void put_id(AviBytes& out, const char* id) { out.insert(out.end(), id, id + 4); }

// The type sits at byte 0, scale at byte 20 and rate at byte 24 of a 56-byte zero-filled header.
AviBytes stream_header(const char* type, uint32_t scale, uint32_t rate) {
  AviBytes data;
  put_id(data, type);
  data.resize(20, 0);
  put_u32(data, scale);
  put_u32(data, rate);
  data.resize(56, 0);
  return avi_chunk("strh", data);
}

}  // namespace

// The size field counts the data alone, not the pad: 3 data bytes give a size of 3 and 12 bytes in
// all.
AviBytes avi_chunk(const char* id, const AviBytes& data) {
  AviBytes out;
  put_id(out, id);
  put_u32(out, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  if (data.size() % 2 != 0) {
    out.push_back(0);
  }
  return out;
}

// The type's four bytes count in the size: a list holding one empty chunk has size 12 and is 20
// bytes in all.
AviBytes avi_list(const char* kind, const char* type, const std::vector<AviBytes>& parts) {
  AviBytes data;
  put_id(data, type);
  for (const AviBytes& part : parts) {
    data.insert(data.end(), part.begin(), part.end());
  }
  return avi_chunk(kind, data);
}

AviBytes avi_video_stream(const char* compression, uint32_t scale, uint32_t rate) {
  AviBytes format;
  put_u32(format, 40);
  put_u32(format, 64);
  put_u32(format, 48);
  put_u16(format, 1);
  put_u16(format, 24);
  put_id(format, compression);
  format.resize(40, 0);
  return avi_list("LIST", "strl", {stream_header("vids", scale, rate), avi_chunk("strf", format)});
}

AviBytes avi_audio_stream(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  // Bytes per frame: 2 channels of 16 bits give 4, and at 48000 Hz the byte rate below is 192000.
  const auto align = static_cast<uint16_t>(channels * bits / 8);
  AviBytes format;
  put_u16(format, tag);
  put_u16(format, channels);
  put_u32(format, rate);
  put_u32(format, rate * align);
  put_u16(format, align);
  put_u16(format, bits);
  return avi_list("LIST", "strl", {stream_header("auds", 1, rate), avi_chunk("strf", format)});
}

AviBytes avi_file(const std::vector<AviBytes>& streams, const std::vector<AviBytes>& movi,
                  const std::vector<AviBytes>& more) {
  // The main header is 56 zero bytes; JUNK holds 5 bytes, so it also carries a pad byte.
  std::vector<AviBytes> header{avi_chunk("avih", AviBytes(56, 0))};
  header.insert(header.end(), streams.begin(), streams.end());
  const std::vector<AviBytes> parts{avi_list("LIST", "hdrl", header), avi_chunk("JUNK", AviBytes(5, 0)),
                                    avi_list("LIST", "movi", movi), avi_chunk("idx1", AviBytes(16, 0))};
  AviBytes file = avi_list("RIFF", "AVI ", parts);
  // Continuations go after the RIFF chunk, outside its size.
  for (const AviBytes& extra : more) {
    file.insert(file.end(), extra.begin(), extra.end());
  }
  return file;
}

AviBytes avi_text(const char* text) { return AviBytes(text, text + std::strlen(text)); }
