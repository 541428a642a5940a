#include "tools/datagen/pictures.h"

#include "tools/datagen/picture.h"
#include "tools/datagen/snowflake.h"

#include <cmath>

OwnedCanvas picture_snow() {
  // The flakes add texel x alpha onto the screen, so the picture is all white
  // and its alpha is the brightness: a crisp crystal inside a soft glow.
  constexpr int SIZE = 256;
  const Vec2 centre{SIZE / 2.0, SIZE / 2.0};
  Mask crystal = raster_fill(snowflake_path(centre, 118), SIZE, SIZE);
  mask_blur(crystal, 1.6);
  Mask glow(SIZE, SIZE);
  for (int y = 0; y < SIZE; ++y) {
    for (int x = 0; x < SIZE; ++x) {
      const double r = std::hypot(x + 0.5 - centre.x, y + 0.5 - centre.y) / 128.0;
      // Zero at the border, so neither the wrap of texture coordinates nor the square's edge shows.
      const double edge = r >= 1 ? 0.0 : 1 - r * r;
      glow.at(x, y) = static_cast<float>(edge * edge * (0.16 * std::exp(-r * r / 0.06) + 0.07));
    }
  }
  Mask halo = crystal;
  mask_blur(halo, 7);
  mask_scale(halo, 0.3f);
  mask_screen(crystal, halo);
  mask_screen(crystal, glow);
  return canvas_from_mask(crystal, rgb(0xFFFFFF));
}
