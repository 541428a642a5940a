// platform/sound.h on a web page: libopenmpt renders the module
// (platform/sound_render, with the desktop's settings) and Web Audio plays
// it. The page hands the module its audio output as Module.tukSound
// (web/page.js): open(rate) readies an audio worklet and returns the rate it
// plays at (0: none), close() stops it. The worklet asks for sound a block
// at a time; the page then calls sound_page_render on the main thread
// between frames, so the module's state has one thread only.

#include "platform/sound.h"

#include "platform/sound_song.h"

#include <emscripten.h>

#include <algorithm>
#include <span>
#include <vector>

namespace {

constexpr int OUTPUT_CHANNELS = 2;

int output_rate = 0;
int playback_channels = 0;
SoundSong* current_song = nullptr;
bool song_channel_paused = false;
std::vector<float> block;  // the last block rendered, interleaved stereo

// clang-format off
EM_JS(int, page_sound_open, (int rate), {
  return Module.tukSound ? Module.tukSound.open(rate) : 0;
});

EM_JS(void, page_sound_close, (), {
  if (Module.tukSound) {
    Module.tukSound.close();
  }
});
// clang-format on

}  // namespace

// The next `frames` sample frames of channel 0 at the output rate,
// interleaved stereo, silence while nothing plays; the block stays valid
// until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const float* sound_page_render(int frames) {
  block.assign(static_cast<std::size_t>(std::max(frames, 0)) * OUTPUT_CHANNELS, 0.0f);
  if (output_rate != 0 && current_song && !song_channel_paused) {
    sound_render_read(current_song->render.get(), output_rate, block);
  }
  return block.data();
}

int sound_start(int rate, int channel_count) {
  if (output_rate != 0) {
    return 1;
  }
  output_rate = page_sound_open(rate);
  if (output_rate == 0) {
    return 0;
  }
  playback_channels = channel_count;
  song_channel_paused = false;
  return 1;
}

int sound_play_song(SoundSong* song) {
  if (output_rate == 0 || !song) {
    return 0;
  }
  sound_render_rewind(song->render.get());
  current_song = song;
  return 1;
}

int sound_set_channel_paused(int channel, int paused) {
  if (output_rate == 0 || channel < 0 || channel >= playback_channels) {
    return 0;
  }
  // Only channel 0 carries a song; the others have nothing to pause.
  if (channel == 0) {
    song_channel_paused = paused != 0;
  }
  return 1;
}

void sound_close() {
  if (output_rate != 0) {
    page_sound_close();
    output_rate = 0;
  }
  current_song = nullptr;
  sound_free_songs();
}
