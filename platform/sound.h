#pragma once

#include <string>

// Plays tracker modules from memory on the default audio device. libopenmpt
// decodes, an SDL audio callback pulls the samples. Every operation may be
// called without a working device: it then does nothing and reports 0.

struct SoundSong;  // one loaded module, owned by the sound system

// Opens the output at `rate` Hz with `channel_count` playback channels (0 up to
// channel_count - 1; songs play on channel 0). Returns 1 when the output runs,
// 0 when there is no audio device; the sound library's own messages about
// that stay off standard error.
int sound_start(int rate, int channel_count);

// Loads a whole module file from memory. The bytes are only read during the
// call. Returns null when the library rejects the data, with its reason in
// `error` when given.
SoundSong* sound_load_song(const void* data, int size, std::string* error = nullptr);

// Starts the song from its beginning on channel 0; it repeats until the output
// closes. Returns 1 when it is playing.
int sound_play_song(SoundSong* song);

// Pauses (paused = 1) or resumes (paused = 0) a channel. Returns 1 when the
// channel exists.
int sound_set_channel_paused(int channel, int paused);

// Stops the output and frees every loaded song; their handles become invalid.
// Also runs at process exit, so that the audio thread never outlives the songs.
void sound_close();
