// The upload that both texture loaders share: one image of premultiplied
// BGRA rows (top row first, width × 4 bytes each) becomes level 0 of the 2D
// texture named `id`, with linear filters and the given wrap mode, plus
// mipmaps where the driver offers glGenerateMipmap (display.generateMipmap).
// The minification filter stays linear, so the mipmaps are never sampled.
//
// Main thread, with the context current. Leaves `id` bound to GL_TEXTURE_2D.
#pragma once

#include "asset_set.h"

enum class TextureWrap {
    ClampToBorder, // images decoded from memory
    Repeat,        // images decoded from a file
};

void uploadTexture(TextureId id, int width, int height, const unsigned char* bgra, TextureWrap wrap);
