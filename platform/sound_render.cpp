/*
 * Wraps one libopenmpt module that plays forever from memory. Opening checks the input, creates
 * the module with the library's log silenced and its error message captured, sets endless repeat,
 * and gives ownership to a handle whose closer destroys the module.
 */
#include "platform/sound_render.h"

#include <libopenmpt/libopenmpt.h>

struct SoundRender {
  struct ModuleDeleter {
    void operator()(openmpt_module* decoder) const { openmpt_module_destroy(decoder); }
  };
  std::unique_ptr<openmpt_module, ModuleDeleter> module;
};

namespace {

constexpr int REPEAT_FOREVER = -1;
constexpr std::size_t STEREO = 2;

}  // namespace

// Adopting the pointer deletes the SoundRender when this scope ends, and its deleter then destroys
// the module.
void sound_render_close(SoundRender* render) { std::unique_ptr<SoundRender> closing(render); }

SoundRenderHandle sound_render_open(const void* data, std::size_t size, std::string* error) {
  if (!data || size == 0) {
    if (error) {
      *error = "the file is empty";
    }
    return nullptr;
  }
  const char* message = nullptr;
  openmpt_module* module = openmpt_module_create_from_memory2(
      data, size, openmpt_log_func_silent, nullptr, openmpt_error_func_store, nullptr, nullptr, &message, nullptr);
  if (!module) {
    if (error) {
      *error = message ? message : "unknown error";
    }
    // The library's message is copied into error before it is freed.
    openmpt_free_string(message);
    return nullptr;
  }
  openmpt_free_string(message);
  openmpt_module_set_repeat_count(module, REPEAT_FOREVER);
  auto render = std::make_unique<SoundRender>();
  render->module.reset(module);
  return SoundRenderHandle(render.release());
}

void sound_render_rewind(SoundRender* render) { openmpt_module_set_position_seconds(render->module.get(), 0.0); }

std::size_t sound_render_read(SoundRender* render, int rate, std::span<float> stereo) {
  // The frame count is half the span's floats, so an odd trailing float is left unwritten.
  return openmpt_module_read_interleaved_float_stereo(render->module.get(), rate, stereo.size() / STEREO,
                                                      stereo.data());
}
