// Test fixtures made at build time by make_fixtures.py: small PNGs of every
// kind with the bytes the system codec gives for them, and a font with its
// design metrics.
#pragma once

#include <cstdint>

struct PngFixture {
    const char* name;
    const unsigned char* png;
    uint32_t length;
    int width;  // 0: the image must not decode
    int height;
    const unsigned char* bgra; // expected pixels: premultiplied BGRA, top row first
    // Largest difference allowed per byte on Linux: 16-bit images with an
    // alpha channel reach us premultiplied at 16 bits (see png_decode.h).
    int linuxTolerance;
};

extern const PngFixture PNG_FIXTURES[];
extern const int PNG_FIXTURE_COUNT;

// A text page of 8192 × 8192 pixels in 8 KB (one-bit grey, all black): a
// file that must be refused from its header before it is decoded.
extern const unsigned char PAGE_BOMB_PNG[];
extern const uint32_t PAGE_BOMB_LENGTH;

// A text page of 1024 × 512 pixels in a quarter of a megabyte whose data
// expands to 256 MiB past its rows: refused before it is decoded.
extern const unsigned char PAGE_DATA_BOMB_PNG[];
extern const uint32_t PAGE_DATA_BOMB_LENGTH;

// PNGs whose data ends with their rows or runs on past them, for the check
// of where the data ends (png_data_check.h).
struct PngDataEndFixture {
    const char* name;
    const unsigned char* png;
    uint32_t length;
    bool endsWithRows; // what the check must say (damaged data counts as ending there)
};
extern const PngDataEndFixture PNG_DATA_END_FIXTURES[];
extern const int PNG_DATA_END_FIXTURE_COUNT;

// Looks a fixture up by name; aborts the test program when there is none.
const PngFixture& pngFixture(const char* name);

// A TrueType font of our test fixtures (a free font under another family
// name, so that it cannot be confused with an installed one).
struct FontFixture {
    const unsigned char* bytes;
    uint32_t length;
    const char* family;
    int unitsPerEm;
    int weightClass;       // OS/2 usWeightClass
    int advance[128];      // advance width of codes 0..127, font units
    int yMax[128];         // top of the glyph's outline, font units (0: none)
    int yMin[128];
};

extern const FontFixture FIXTURE_FONT;

// The design metrics of the show's own font, whose bytes are fontBlob().
extern const FontFixture EMBEDDED_FONT_METRICS;
