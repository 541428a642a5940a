/*
 * Loads songs through sound_render_open and keeps each in a vector that owns it, so the returned
 * pointers stay valid until sound_free_songs clears them all.
 */
#include "platform/sound_song.h"

#include "platform/sound.h"

#include <memory>
#include <vector>

namespace {

std::vector<std::unique_ptr<SoundSong>> songs;

}  // namespace

SoundSong* sound_load_song(const void* data, int size, std::string* error) {
  SoundRenderHandle render = sound_render_open(data, size > 0 ? static_cast<std::size_t>(size) : 0, error);
  if (!render) {
    return nullptr;
  }
  auto song = std::make_unique<SoundSong>();
  song->render = std::move(render);
  songs.push_back(std::move(song));
  return songs.back().get();
}

void sound_free_songs() { songs.clear(); }
