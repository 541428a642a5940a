#include "platform/sound_song.h"

#include "platform/sound.h"

#include <memory>
#include <vector>

namespace {

std::vector<std::unique_ptr<SoundSong>> songs;

}  // namespace

SoundSong* sound_load_song(const void* data, int size) {
  if (!data || size <= 0) {
    return nullptr;
  }
  SoundRenderHandle render = sound_render_open(data, static_cast<std::size_t>(size));
  if (!render) {
    return nullptr;
  }
  auto song = std::make_unique<SoundSong>();
  song->render = std::move(render);
  songs.push_back(std::move(song));
  return songs.back().get();
}

void sound_free_songs() { songs.clear(); }
