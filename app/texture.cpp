/*
 * Registers a decoded PNG blob as a renderer texture and records the blob's name.
 */
#include "app/texture.h"

#include "assets/image.h"
#include "render/render.h"

#include <algorithm>

int texture_load(TextureAsset& asset, AssetBlob blob) {
  const char* name = blob.name;
  // Copies at most 19 characters, which leaves room for the terminator in the 20-byte name.
  const char* name_end = std::find(name, name + sizeof asset.name - 1, '\0');
  *std::copy(name, name_end, asset.name) = '\0';
  const OwnedCanvas picture(image_load_png(blob));
  // The renderer keeps its own copy of the pixels.
  asset.texture = sr_upload_texture(picture->width, picture->height, 4, picture->pixels);
  return 1;
}
