#pragma once

#include "assets/asset.h"

#include <cstdint>

// A picture registered with the renderer: its texture id and the file name.
struct TextureAsset {
  int32_t texture = -1;
  char name[20] = {};  // the blob's name, cut to 19 characters
};

// Decodes the blob and registers the picture as a renderer texture; a picture
// that fails to decode is registered as an empty 0 x 0 texture, which is never
// drawn. Fills the asset and returns 1.
int texture_load(TextureAsset& asset, AssetBlob blob);
