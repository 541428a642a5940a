// platform/sound.h on a web page. The tune is rendered in the page's audio
// worklet, by libopenmpt in a WebAssembly instance of its own
// (platform/sound_worklet.cpp, with the desktop's settings): on the audio
// thread, as the desktop's SDL callback renders it, so a busy main thread
// cannot starve it. The page hands the module its audio output as
// Module.tukSound (web/page.js): open() returns the rate it plays at (0:
// none), play(bytes, rate) starts a module from its beginning, pause(paused)
// holds it, close() stops it.

#include "platform/sound.h"

#include "platform/sound_render.h"

#include <emscripten.h>

#include <cstddef>
#include <memory>
#include <vector>

// A song is its file, which the worklet loads when it plays.
struct SoundSong {
  std::vector<unsigned char> bytes;
};

namespace {

int output_rate = 0;
int playback_channels = 0;
std::vector<std::unique_ptr<SoundSong>> songs;

// clang-format off
EM_JS(int, page_sound_open, (), {
  return Module.tukSound ? Module.tukSound.open() : 0;
});

EM_JS(void, page_sound_play, (const unsigned char* bytes, int size, int rate), {
  Module.tukSound.play(HEAPU8.slice(bytes, bytes + size), rate);
});

EM_JS(void, page_sound_pause, (int paused), {
  Module.tukSound.pause(paused !== 0);
});

EM_JS(void, page_sound_close, (), {
  Module.tukSound.close();
});
// clang-format on

}  // namespace

int sound_start(int, int channel_count) {
  if (output_rate != 0) {
    return 1;
  }
  output_rate = page_sound_open();
  if (output_rate == 0) {
    return 0;
  }
  playback_channels = channel_count;
  return 1;
}

SoundSong* sound_load_song(const void* data, int size, std::string* error) {
  const std::size_t length = size > 0 ? static_cast<std::size_t>(size) : 0;
  // The worklet renders; here the same library only checks that it takes
  // the module, so that one it refuses is reported as on the desktop.
  if (!sound_render_open(data, length, error)) {
    return nullptr;
  }
  const auto* bytes = static_cast<const unsigned char*>(data);
  songs.push_back(std::make_unique<SoundSong>(SoundSong{{bytes, bytes + length}}));
  return songs.back().get();
}

int sound_play_song(SoundSong* song) {
  if (output_rate == 0 || !song) {
    return 0;
  }
  page_sound_play(song->bytes.data(), static_cast<int>(song->bytes.size()), output_rate);
  return 1;
}

int sound_set_channel_paused(int channel, int paused) {
  if (output_rate == 0 || channel < 0 || channel >= playback_channels) {
    return 0;
  }
  // Only channel 0 carries a song; the others have nothing to pause.
  if (channel == 0) {
    page_sound_pause(paused);
  }
  return 1;
}

void sound_close() {
  if (output_rate != 0) {
    page_sound_close();
    output_rate = 0;
  }
  songs.clear();
}
