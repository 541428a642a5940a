#include "canvas/rescale.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>

namespace {

// side x factor truncated toward zero, or nothing when that is below 1 or
// beyond an int32.
std::optional<int32_t> scaled_side(int32_t side, float factor) {
  const float product = std::trunc(static_cast<float>(side) * factor);
  if (!(product >= 1.0f && product < 2147483648.0f)) {  // also rejects NaN
    return std::nullopt;
  }
  return static_cast<int32_t>(product);
}

// 16.16 source pixels per destination pixel. Positions are 64-bit: from a
// side of 32768 on, side x 65536 no longer fits in 32 bits.
int64_t fixed_step(int32_t old_side, int32_t new_side) { return (static_cast<int64_t>(old_side) << 16) / new_side; }

}  // namespace

void canvas_rescale(Canvas& canvas, float factor_x, float factor_y) {
  if (canvas.pixels == nullptr) {
    return;
  }
  const auto new_width = scaled_side(canvas.width, factor_x);
  const auto new_height = scaled_side(canvas.height, factor_y);
  if (!new_width || !new_height) {
    return;
  }
  Canvas scaled = canvas_create(*new_width, *new_height);
  if (scaled.pixels == nullptr) {
    return;
  }
  const int64_t step_x = fixed_step(canvas.width, *new_width);
  const int64_t step_y = fixed_step(canvas.height, *new_height);
  uint32_t* out = scaled.pixels;
  int64_t fy = 0;
  for (int32_t i = 0; i < scaled.height; ++i, fy += step_y) {
    const uint32_t* source_row = canvas.pixels + (fy >> 16) * canvas.width;
    int64_t fx = 0;
    for (int32_t j = 0; j < scaled.width; ++j, fx += step_x) {
      *out++ = source_row[fx >> 16];
    }
  }
  scaled.has_alpha = canvas.has_alpha;
  canvas_release(canvas);
  canvas = scaled;
}

void canvas_enlarge(const Canvas& source, Canvas& target, int32_t factor) {
  if (factor < 1 || source.pixels == nullptr || target.pixels == nullptr ||
      static_cast<int64_t>(source.width) * factor != target.width ||
      static_cast<int64_t>(source.height) * factor != target.height) {
    return;
  }
  const auto source_width = static_cast<std::size_t>(source.width);
  const auto target_width = static_cast<std::size_t>(target.width);
  for (std::size_t y = 0; y < static_cast<std::size_t>(source.height); ++y) {
    const uint32_t* from = source.pixels + y * source_width;
    uint32_t* first_row = target.pixels + y * factor * target_width;
    uint32_t* to = first_row;
    for (std::size_t x = 0; x < source_width; ++x) {
      to = std::fill_n(to, factor, from[x]);
    }
    // The other rows of the block repeat the first.
    for (int32_t copy = 1; copy < factor; ++copy) {
      std::copy_n(first_row, target_width, first_row + copy * target_width);
    }
  }
}
