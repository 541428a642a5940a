#pragma once

#include "canvas/canvas.h"

// The demo's pictures. Sizes and placements are the scenes': the four
// right-half pictures sit at (265, 128) on white, the closing picture at
// (320, 64), the scroller at screen column 5 over grey.
OwnedCanvas picture_snow();  // 256 x 256 flake texture, white with a soft alpha edge
