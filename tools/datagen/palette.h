#pragma once

#include "tools/datagen/picture.h"

// The data set's colours: deep navy night, ice blues, frost and white.
inline constexpr Rgba NAVY_DEEP = rgb(0x0B1A33);
inline constexpr Rgba NAVY = rgb(0x14294D);
inline constexpr Rgba NAVY_LIGHT = rgb(0x24406E);
inline constexpr Rgba ICE_DARK = rgb(0x3C6C9C);
inline constexpr Rgba ICE = rgb(0x6FA3D0);
inline constexpr Rgba ICE_LIGHT = rgb(0xA9D3F0);
inline constexpr Rgba FROST = rgb(0xDAEFFB);
inline constexpr Rgba WHITE = rgb(0xFFFFFF);
inline constexpr Rgba MOONLIGHT = rgb(0xF4F7EE);
