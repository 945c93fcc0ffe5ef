// Bitmap font: one OpenGL display list per character code, made from the
// embedded TrueType font at a character height of desktop width / 25 pixels.
// Each list draws its glyph with the origin on the baseline at the current
// raster position and advances the raster position by the glyph's advance
// width. Main thread, with the context current.
//
// One implementation per platform: bitmap_font_gdi.cpp (GDI and WGL) and
// bitmap_font_freetype.cpp (FreeType and glBitmap).
#pragma once

#include "asset_set.h"

// First of 256 consecutive display lists: lists for codes 0..254; list 255
// stays empty. 0 until buildBitmapFont has run.
extern unsigned int FontListBase;

void buildBitmapFont(EmbeddedBlob font, const char* faceName);
