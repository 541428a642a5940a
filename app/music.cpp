#include "app/music.h"

#include "platform/sound.h"

#include <cstdio>

AssetBlob music_blob;
SoundSong* music_song = nullptr;

namespace {

constexpr int MIXING_RATE = 44100;
constexpr int SOFTWARE_CHANNELS = 32;
constexpr int MUSIC_CHANNEL = 0;

}  // namespace

int music_start(AssetBlob blob) {
  if (blob.size == 0) {
    return 0;
  }
  music_blob = blob;
  if (sound_start(MIXING_RATE, SOFTWARE_CHANNELS) == 0) {
    std::fputs("tuk: no sound device; the show runs silent\n", stderr);
  }
  music_song = sound_load_song(music_blob.data, music_blob.size);
  sound_play_song(music_song);
  sound_set_channel_paused(MUSIC_CHANNEL, 1);
  return 1;
}

int music_resume() { return sound_set_channel_paused(MUSIC_CHANNEL, 0); }

void music_close() { sound_close(); }
