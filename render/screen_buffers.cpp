/*
 * Owns the storage behind depth_buffer and row_offsets. Init first frees any earlier pair and then
 * sizes both from the target. Free resets the blocks and nulls the pointers, so both globals can
 * be used only between an init with a drawable target and the next free.
 */
#include "render/screen_buffers.h"

#include <algorithm>
#include <cstddef>
#include <memory>

int32_t* depth_buffer = nullptr;
int32_t* row_offsets = nullptr;

namespace {

// Blocks behind the globals; the globals are views into them.
std::unique_ptr<int32_t[]> depth_block;
std::unique_ptr<int32_t[]> row_offsets_block;
std::size_t depth_count = 0;

}  // namespace

void sr_screen_buffers_init(const Canvas& target) {
  sr_screen_buffers_free();
  if (target.pixels == nullptr || target.width <= 0 || target.height <= 0) {
    return;
  }
  // Multiplied in size_t, not int, so width times height cannot wrap; 320 x 200 gives 64000
  // entries.
  const auto count = static_cast<std::size_t>(target.width) * static_cast<std::size_t>(target.height);
  depth_block = std::make_unique<int32_t[]>(count);
  row_offsets_block = std::make_unique<int32_t[]>(static_cast<std::size_t>(target.height));
  for (int32_t i = 0; i < target.height; ++i) {
    row_offsets_block[static_cast<std::size_t>(i)] = i * target.width;
  }
  depth_buffer = depth_block.get();
  row_offsets = row_offsets_block.get();
  depth_count = count;
}

void sr_screen_buffers_free() {
  depth_block.reset();
  row_offsets_block.reset();
  depth_buffer = nullptr;
  row_offsets = nullptr;
  depth_count = 0;
}

// Before init, or after free or an init that allocated nothing, depth_count is zero, so nothing is
// written.
void canvas_depth_clear() { std::fill_n(depth_buffer, depth_count, DEPTH_CLEAR_VALUE); }
