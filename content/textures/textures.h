// The embedded images (ids FIRST_EMBEDDED_TEXTURE .. LAST_EMBEDDED_TEXTURE
// of facts/texture_ids.h): what each id shows, its size and PNG kind, and
// the painter that makes it.
#pragma once

#include "../png_io.h"
#include "paint.h"

struct TextureFormat {
    int id;
    int size;      // width = height, pixels
    PngKind kind;
};

// The size and PNG kind of embedded image `id`.
TextureFormat textureFormat(int id);

// Paints embedded image `id` onto a canvas of its size.
Canvas paintTexture(int id);

// The event's name, as on the logo, banners and floor.
inline constexpr const char* EVENT_NAME = "CHROMATIDE";

// The show's signature colours, shared by the images and the text pages.
inline const Rgb PINK = hex(0xff3ca0);
inline const Rgb CYAN = hex(0x2ee6ff);
inline const Rgb SUN_TOP = hex(0xffe45c);
inline const Rgb SUN_MID = hex(0xff8a3c);
inline const Rgb SUN_LOW = hex(0xff2e88);

// The striped sunset disc of the show's look, centred at (cx, cy) with
// radius r, painted within the rectangle (x0, y0)..(x1, y1): `top` to `mid`
// to `low` from top to bottom, with `bands` gaps that widen towards the
// bottom, and a soft halo of added light.
void paintSunDisc(Canvas& c, float x0, float y0, float x1, float y1, float cx, float cy, float r, Rgb top, Rgb mid,
                  Rgb low, float alpha = 1.0f, int bands = 6);
