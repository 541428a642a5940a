// The tune in the web page's audio worklet (web/audio-worklet.js), a
// WebAssembly instance of its own on the audio thread: libopenmpt renders it
// with the desktop's settings (platform/sound_render), block by block as the
// worklet plays, as the desktop's SDL callback does.

#include "platform/sound_render.h"

#include <emscripten.h>

#include <cstddef>
#include <vector>

namespace {

constexpr std::size_t STEREO = 2;

SoundRenderHandle song;
std::vector<unsigned char> song_file;
std::vector<float> block;  // the last block rendered, interleaved stereo

}  // namespace

extern "C" {

// Room for the next song's file of `size` bytes, which the worklet copies in.
EMSCRIPTEN_KEEPALIVE unsigned char* sound_worklet_song_file(int size) {
  song_file.assign(size > 0 ? static_cast<std::size_t>(size) : 0, 0);
  return song_file.data();
}

// Loads that file and plays it from its start: 1, or 0 when the library
// refuses it (the page's module has already checked it, and said so).
EMSCRIPTEN_KEEPALIVE int sound_worklet_play() {
  song = sound_render_open(song_file.data(), song_file.size());
  song_file = {};
  return song ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void sound_worklet_stop() { song.reset(); }

// Renders the next `frames` sample frames at `rate` Hz into the block and
// returns the frames rendered (0 without a song); the block's address is
// sound_worklet_block's until the next call.
EMSCRIPTEN_KEEPALIVE int sound_worklet_render(int rate, int frames) {
  block.resize(static_cast<std::size_t>(frames > 0 ? frames : 0) * STEREO);
  return song ? static_cast<int>(sound_render_read(song.get(), rate, block)) : 0;
}

EMSCRIPTEN_KEEPALIVE const float* sound_worklet_block() { return block.data(); }
}
