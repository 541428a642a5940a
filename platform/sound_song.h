#pragma once

#include "platform/sound_render.h"

// The songs of platform/sound.h, the same for every sound output (SDL's on
// the desktop, Web Audio's on a page): sound_load_song keeps each one here
// until the output closes.
struct SoundSong {
  SoundRenderHandle render;
};

// Frees every loaded song; their handles become invalid.
void sound_free_songs();
