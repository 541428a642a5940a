#pragma once

#include <cstdint>
#include <vector>

// AVI files built chunk by chunk, for tests and the fuzzer's seeds: every
// size, list and stream header as the test wants it, well-formed or not.

using AviBytes = std::vector<uint8_t>;

// A chunk: id, size, data and the pad byte after odd data.
AviBytes avi_chunk(const char* id, const AviBytes& data);

// A RIFF or LIST chunk of `type` holding `parts`.
AviBytes avi_list(const char* kind, const char* type, const std::vector<AviBytes>& parts);

// A strl list for pictures of `compression` ("MJPG"), a frame lasting
// scale / rate seconds.
AviBytes avi_video_stream(const char* compression, uint32_t scale = 1, uint32_t rate = 25);

// A strl list for sound of format `tag` (1: PCM).
AviBytes avi_audio_stream(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits);

// RIFF AVI with the headers of `streams`, a movi list of `movi` and an idx1
// chunk, followed by `more` (RIFF AVIX continuations).
AviBytes avi_file(const std::vector<AviBytes>& streams, const std::vector<AviBytes>& movi,
                  const std::vector<AviBytes>& more = {});

// Bytes of a text, without its end.
AviBytes avi_text(const char* text);
