#include "platform/sound.h"

#include "platform/sound_song.h"

#include <SDL.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <span>

namespace {

constexpr int OUTPUT_CHANNELS = 2;
constexpr Uint16 BUFFER_FRAMES = 1024;

SDL_AudioDeviceID device = 0;
int output_rate = 0;
int playback_channels = 0;
bool close_registered = false;

// Shared with the audio callback. The song pointer changes only while the
// device is locked; the pause flag is a single atomic switch.
SoundSong* current_song = nullptr;
std::atomic<bool> song_channel_paused{false};

void fill_output(void*, Uint8* stream, int length) {
  const std::span<float> samples(reinterpret_cast<float*>(stream), static_cast<std::size_t>(length) / sizeof(float));
  std::size_t frames_written = 0;
  if (current_song && !song_channel_paused.load(std::memory_order_relaxed)) {
    frames_written = sound_render_read(current_song->render.get(), output_rate, samples);
  }
  std::fill(samples.begin() + static_cast<std::ptrdiff_t>(frames_written * OUTPUT_CHANNELS), samples.end(), 0.0f);
}

// libasound writes each step of a failing device open to standard error
// (eight lines without a sound card) unless it is given a handler. SDL's
// ALSA driver opens devices through it, and its result already tells us.
void drop_alsa_error(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

int sound_start(int rate, int channel_count) {
  if (device != 0) {
    return 1;
  }
  snd_lib_error_set_handler(drop_alsa_error);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    return 0;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = rate;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = OUTPUT_CHANNELS;
  wanted.samples = BUFFER_FRAMES;
  wanted.callback = fill_output;
  SDL_AudioSpec obtained{};
  // No allowed changes: SDL converts to whatever the device really takes.
  device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return 0;
  }
  output_rate = obtained.freq;
  playback_channels = channel_count;
  song_channel_paused = false;
  if (!close_registered) {
    // The process may end through std::exit while the callback is decoding;
    // registered now, this runs before the songs' static storage goes away.
    close_registered = std::atexit(sound_close) == 0;
  }
  SDL_PauseAudioDevice(device, 0);
  return 1;
}

int sound_play_song(SoundSong* song) {
  if (device == 0 || !song) {
    return 0;
  }
  SDL_LockAudioDevice(device);
  sound_render_rewind(song->render.get());
  current_song = song;
  SDL_UnlockAudioDevice(device);
  return 1;
}

int sound_set_channel_paused(int channel, int paused) {
  if (device == 0 || channel < 0 || channel >= playback_channels) {
    return 0;
  }
  // Only channel 0 carries a song; the others have nothing to pause.
  if (channel == 0) {
    song_channel_paused = paused != 0;
  }
  return 1;
}

void sound_close() {
  if (device != 0) {
    SDL_CloseAudioDevice(device);  // waits for a running callback to return
    device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  current_song = nullptr;
  sound_free_songs();
}
