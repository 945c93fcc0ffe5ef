// The 72 embedded images: what each id shows, its size and PNG kind, and
// the painter that makes it.
#pragma once

#include "../png_io.h"
#include "paint.h"

struct TextureFormat {
    int id;
    int size;      // width = height, pixels
    PngKind kind;
};

// The size and PNG kind of image `id` (1..72).
TextureFormat textureFormat(int id);

// Paints image `id` (1..72) onto a canvas of its size.
Canvas paintTexture(int id);

// The event's name, as on the logo, banners and floor.
inline constexpr const char* EVENT_NAME = "CHROMATIDE";
