// PNG decoding on Linux (libpng's simplified API) into the pixel layout that
// every texture upload takes: 8-bit blue, green, red, alpha per pixel, colour
// premultiplied by alpha, rows top to bottom, no padding.
//
// The bytes are those the Windows Imaging Component gives for the same file
// (its 32bppPBGRA conversion), measured under Wine:
// - premultiplication rounds: c * a / 255 to the nearest (255,255,255,128
//   becomes 128,128,128,128);
// - 16-bit samples are cut to their high byte, not rounded;
// - gamma and colour-space chunks (gAMA, sRGB, iCCP) are ignored: the stored
//   values are handed out as they are;
// - transparency (tRNS) of palette, grey and RGB images becomes alpha.
// One exception: a 16-bit image with an alpha channel reaches us already
// premultiplied at 16 bits, and a colour value may then come out one level
// away from the codec's.
//
// Pure function of its input, no global state: safe on any thread.
#pragma once

#include <cstddef>
#include <string>

// Larger images are refused before anything is allocated: a side above
// MAX_IMAGE_SIDE or more than MAX_IMAGE_PIXELS pixels (256 MiB of pixels).
constexpr unsigned MAX_IMAGE_SIDE = 16384;
constexpr unsigned long long MAX_IMAGE_PIXELS = 64ull * 1024 * 1024;

struct DecodedImage {
    int width;
    int height;
    unsigned char* pixels; // width × height × 4 bytes from malloc; freeDecodedImage
    size_t capacity;       // bytes allocated at `pixels`, at least width × height × 4
};

// A pixel buffer from malloc that its owner no longer needs.
struct SpareBuffer {
    unsigned char* bytes;
    size_t size;
};

// Decodes one PNG held in memory. On success fills `image` and returns true;
// on failure returns false, leaves `image` untouched and says why (truncated
// or corrupt data, not a PNG, too large).
//
// `spare`, when given and large enough, receives the pixels instead of fresh
// memory (which costs more to touch the first time than decoding into it);
// it then becomes the image's and *spare is emptied. Otherwise, and on
// failure, it stays the caller's.
bool decodePng(const unsigned char* bytes, size_t length, DecodedImage* image, std::string& why,
               SpareBuffer* spare = nullptr);

// The size a PNG declares in its header, without decoding anything; false
// when the bytes do not begin with a PNG signature and header chunk.
bool readPngSize(const unsigned char* bytes, size_t length, unsigned* width, unsigned* height);

// Frees the pixels and zeroes the record; an empty record is fine.
void freeDecodedImage(DecodedImage* image);
