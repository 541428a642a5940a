#include "platform/film_picture.h"

#include "platform/film_picture_forms.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

#if TUK_X86_SIMD
constexpr SimdForms<FilmRowForm> ROW{film_row_scalar, film_row_sse2, film_row_avx2};
#else
constexpr SimdForms<FilmRowForm> ROW{film_row_scalar};
#endif

// The two samples around an output pixel's centre along one axis, and the
// weight of the second.
struct Tap {
  int first = 0;
  int second = 0;
  int weight = 0;  // 0 to FILM_WEIGHT_ONE - 1
};

// Output pixel `index` of `out_size` over a plane of `plane_size` samples,
// each covering 2^shift of the picture's `full_size` luma samples. Past the
// outer samples' centres the edge is held.
Tap axis_tap(int index, int out_size, int full_size, int shift, int plane_size) {
  // (index + 1/2) * full_size / out_size / 2^shift - 1/2, with 16 fraction bits.
  const int64_t centre =
      ((2 * int64_t{index} + 1) * full_size << 16) / (int64_t{2} * out_size << shift) - (int64_t{1} << 15);
  const int64_t held = std::max<int64_t>(centre, 0);
  Tap tap;
  tap.first = static_cast<int>(std::min<int64_t>(held >> 16, plane_size - 1));
  tap.weight =
      tap.first == plane_size - 1 ? 0 : static_cast<int>(held >> (16 - FILM_WEIGHT_BITS)) & (FILM_WEIGHT_ONE - 1);
  tap.second = std::min(tap.first + 1, plane_size - 1);
  return tap;
}

std::vector<Tap> axis_taps(int out_size, int full_size, int shift, int plane_size) {
  std::vector<Tap> taps(static_cast<std::size_t>(out_size));
  for (int i = 0; i < out_size; ++i) {
    taps[static_cast<std::size_t>(i)] = axis_tap(i, out_size, full_size, shift, plane_size);
  }
  return taps;
}

// One plane scaled across: each source row sampled at the output columns,
// kept for the output rows that blend it. Output rows go down, so the two
// source rows last scaled are all it keeps.
class ScaledRows {
 public:
  ScaledRows(const FilmPlane& plane, std::vector<Tap> columns) : plane_(plane), columns_(std::move(columns)) {
    for (std::vector<int16_t>& row : rows_) {
      row.resize(columns_.size());
    }
  }

  // Source rows `first` and `second` scaled across, blended by `weight`.
  FilmRowPair rows(const Tap& tap) {
    const std::size_t first = slot_of(tap.first, tap.second);
    const std::size_t second = slot_of(tap.second, tap.first);
    return {rows_[first].data(), rows_[second].data(), tap.weight};
  }

 private:
  // The slot holding `source_row`, scaled now if neither does, in the slot
  // that does not hold `keep`.
  std::size_t slot_of(int source_row, int keep) {
    for (std::size_t slot = 0; slot < 2; ++slot) {
      if (held_[slot] == source_row) {
        return slot;
      }
    }
    const std::size_t slot = held_[0] == keep ? 1 : 0;
    const uint8_t* samples = plane_.data + source_row * plane_.stride;
    int16_t* row = rows_[slot].data();
    for (std::size_t x = 0; x < columns_.size(); ++x) {
      // a (1 - w) + b w, as a + (b - a) w: one product.
      const Tap& tap = columns_[x];
      const int first = samples[tap.first];
      row[x] = static_cast<int16_t>((first << FILM_WEIGHT_BITS) + (samples[tap.second] - first) * tap.weight);
    }
    held_[slot] = source_row;
    return slot;
  }

  const FilmPlane& plane_;
  std::vector<Tap> columns_;
  std::vector<int16_t> rows_[2];
  int held_[2] = {-1, -1};
};

}  // namespace

void film_picture_convert(const FilmPlanes& planes, int width, int height, std::span<uint32_t> out) {
  if (width <= 0 || height <= 0 || planes.y.width <= 0 || planes.y.height <= 0 ||
      out.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return;
  }
  const bool colour = planes.cb.data && planes.cr.data;
  const FilmPlane& luma = planes.y;
  // A grey picture has neutral chroma: one sample that every tap reads.
  const uint8_t neutral = 128;
  const FilmPlane grey{&neutral, 1, 1, 0};
  const FilmPlane& cb = colour ? planes.cb : grey;
  const FilmPlane& cr = colour ? planes.cr : grey;
  const int shift_x = colour ? planes.chroma_shift_x : 0;
  const int shift_y = colour ? planes.chroma_shift_y : 0;
  const int chroma_width = std::min(cb.width, cr.width);
  const int chroma_height = std::min(cb.height, cr.height);
  if (chroma_width <= 0 || chroma_height <= 0) {
    return;
  }
  const std::vector<Tap> luma_rows = axis_taps(height, luma.height, 0, luma.height);
  const std::vector<Tap> chroma_rows = axis_taps(height, luma.height, shift_y, chroma_height);
  const std::vector<Tap> chroma_columns = axis_taps(width, luma.width, shift_x, chroma_width);
  ScaledRows y_rows(luma, axis_taps(width, luma.width, 0, luma.width));
  ScaledRows cb_rows(cb, chroma_columns);
  ScaledRows cr_rows(cr, chroma_columns);
  const FilmRowForm convert_row = simd_pick(ROW);
  for (std::size_t row = 0; row < static_cast<std::size_t>(height); ++row) {
    const FilmRow inputs{y_rows.rows(luma_rows[row]), cb_rows.rows(chroma_rows[row]), cr_rows.rows(chroma_rows[row])};
    convert_row(inputs, out.data() + row * static_cast<std::size_t>(width), width);
  }
}
