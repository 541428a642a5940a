#pragma once

#include "canvas/canvas.h"

// The demo's pictures. Sizes and placements are the scenes': the four
// right-half pictures sit at (265, 128) on white, the closing picture at
// (320, 64), the scroller at screen column 5 over grey.
inline constexpr int PANEL_WIDTH = 247;
inline constexpr int PANEL_HEIGHT = 256;
inline constexpr int CLOSING_WIDTH = 192;
inline constexpr int CLOSING_HEIGHT = 320;

inline constexpr int SCROLL_WIDTH = 256;
inline constexpr int SCROLL_HEIGHT = 2048;

OwnedCanvas picture_snow();     // 256 x 256 flake texture, white with a soft alpha edge
OwnedCanvas picture_intro();    // the title
OwnedCanvas picture_credits();  // "creds.png": the roles of the tuk team
OwnedCanvas picture_greetings();
OwnedCanvas picture_card();      // a winter card
OwnedCanvas picture_closing();   // "right.png": a moonlit window and a farewell
OwnedCanvas picture_scroller();  // "scroll.png": the long text that rises beside the snow

// The program's icon, `size` pixels square: the crystal on a night-blue tile
// with rounded corners (transparent outside them). Small sizes get the
// simpler crystal.
OwnedCanvas picture_icon(int size);
