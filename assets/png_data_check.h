// Whether a PNG's image data ends where its header says the last row ends.
//
// A PNG of a modest declared size can carry compressed data that expands
// far past its rows (a few megabytes inflating to gigabytes); a decoder that
// reads the stream to its end then works for minutes on a page that shows
// 1024 × 512 pixels. Before a page from a file is handed to a decoder (libpng
// or the system's codec), its data is inflated only far enough to count the
// bytes it expands to, never storing them, and the page is refused when the
// count passes the rows' bytes or anything follows the end of the stream.
// The count stops as soon as it passes, so the time is bounded by the rows'
// bytes and the file's length, not by what the data would expand to.
//
// Damaged data that this count cannot follow is left to the decoder, which
// stops at the damage. Portable, no global state: any thread.
#pragma once

#include <cstddef>
#include <string>

// Where the bytes come from: `read` fills up to `count` bytes and returns how
// many it gave, 0 at the end.
struct PngByteSource {
    size_t (*read)(void* context, unsigned char* buffer, size_t count);
    void* context;
};

// False, with `why`, when the image data runs on past the last row its
// header declares; true otherwise (also for data this check cannot follow).
bool pngDataEndsAtLastRow(PngByteSource source, std::string& why);

// The same for a PNG held in memory.
bool pngDataEndsAtLastRow(const unsigned char* bytes, size_t length, std::string& why);

// The bytes of filtered rows (a filter byte, then the packed samples, per
// row; per pass when interlaced) that an image of this header inflates to.
unsigned long long pngRowBytes(unsigned width, unsigned height, unsigned bitDepth, unsigned colourType,
                               bool interlaced);
