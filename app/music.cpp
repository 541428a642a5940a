/*
 * Keeps the soundtrack module's bytes and song handle for the whole run. It starts the sound
 * system and the song paused on channel 0, so that a later music_resume releases it.
 */
#include "app/music.h"

#include "app/data_files.h"
#include "platform/sound.h"

#include <cstdio>
#include <string>

AssetBlob music_blob;
SoundSong* music_song = nullptr;

namespace {

constexpr int MIXING_RATE = 44100;
constexpr int SOFTWARE_CHANNELS = 32;
constexpr int MUSIC_CHANNEL = 0;

}  // namespace

int music_start(AssetBlob blob) {
  // A size of 0 with data is an empty file, which is reported and released; without data the file
  // was absent and nothing is said.
  if (blob.size == 0) {
    if (blob.data != nullptr) {
      data_report_unusable(MUSIC_FILE, "not a module that can be played: the file is empty");
      asset_release(blob);
    }
    return 0;
  }
  music_blob = blob;
  // A failed start only warns; the module is still loaded and 1 is returned below.
  if (sound_start(MIXING_RATE, SOFTWARE_CHANNELS) == 0) {
    std::fputs("tuk: no sound device; the show runs silent\n", stderr);
  }
  std::string error;
  music_song = sound_load_song(music_blob.data, music_blob.size, &error);
  if (!music_song) {
    data_report_unusable(MUSIC_FILE, "not a module that can be played: " + error);
  }
  sound_play_song(music_song);
  sound_set_channel_paused(MUSIC_CHANNEL, 1);
  return 1;
}

int music_resume() { return sound_set_channel_paused(MUSIC_CHANNEL, 0); }

void music_close() { sound_close(); }
