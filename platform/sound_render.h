#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>

// A tracker module rendered to samples by libopenmpt, with the settings every
// playback of the show uses: the whole file read from memory, repeating from
// its start whenever it ends, the library's log silenced. Live playback
// (platform/sound) and recordings render through it, so they sound the same.

struct SoundRender;  // one module being rendered

void sound_render_close(SoundRender* render);

struct SoundRenderCloser {
  void operator()(SoundRender* render) const { sound_render_close(render); }
};
using SoundRenderHandle = std::unique_ptr<SoundRender, SoundRenderCloser>;

// Loads a whole module file from memory; the bytes are only read during the
// call. Null when the library rejects the data, with its reason in `error`
// when given.
SoundRenderHandle sound_render_open(const void* data, std::size_t size, std::string* error = nullptr);

// Back to the start of the module.
void sound_render_rewind(SoundRender* render);

// Renders the next stretch at `rate` Hz into interleaved stereo samples
// (left, right) and returns the sample frames written: all of them, since
// the module repeats forever.
std::size_t sound_render_read(SoundRender* render, int rate, std::span<float> stereo);
