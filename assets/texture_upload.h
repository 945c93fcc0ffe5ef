// The upload that both texture loaders share: one image of premultiplied
// BGRA rows (top row first, width × 4 bytes each) becomes level 0 of the 2D
// texture named `id`, with linear filters and the given wrap mode. No
// mipmaps: every filter is linear, so no level but 0 is ever sampled. The
// Windows loader still makes them after each upload where the driver offers
// glGenerateMipmap (display.generateMipmap); the Linux loader saves the time
// (most of an upload's on Mesa).
//
// Main thread, with the context current. Leaves `id` bound to GL_TEXTURE_2D.
#pragma once

#include "asset_set.h"

enum class TextureWrap {
    ClampToBorder, // images decoded from memory
    Repeat,        // images decoded from a file
};

void uploadTexture(TextureId id, int width, int height, const unsigned char* bgra, TextureWrap wrap);
