#pragma once

#include "assets/asset.h"

struct SoundSong;

// The soundtrack: one tracker module played from memory from start-up until
// the process ends.

// The loaded module; its bytes stay allocated for the whole run.
extern AssetBlob music_blob;
extern SoundSong* music_song;

// Starts the sound system and the module, paused on channel 0. Returns 0 at
// once, without touching the sound system, when the blob is empty (the file
// was missing); otherwise 1, even when there is no audio device or the module
// is not playable: the demo then runs silent.
int music_start(AssetBlob blob);

// Releases the pause of channel 0; returns the sound system's result.
int music_resume();

// Shuts the sound system down. The demo itself never calls it.
void music_close();
