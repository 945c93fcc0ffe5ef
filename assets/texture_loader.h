// Texture loading: decodes a PNG, an embedded blob or a file, into 32-bit
// premultiplied BGRA rows, top row first, and uploads it as the 2D texture
// named `id` (linear filters; wrap GL_CLAMP_TO_BORDER from memory, GL_REPEAT
// from a file; mipmaps, never sampled, only on Windows where the driver
// offers them). Nothing is returned: an image that cannot be decoded leaves
// `id` without an image. Images with a side above 16384 or more than 64 Mi
// pixels are refused unread. Files are read only when they are regular files
// of at most MAX_IMAGE_FILE_BYTES, and their images are held to the tighter
// limits of file_image_limits.h, checked from the header before anything is
// decoded.
//
// Bad input: Windows retries a blob the codec cannot read from memory
// through the file "temp_WinXPcompatibility.png" (printing "written N
// bytes." on stdout), and from then on every embedded image goes that way;
// otherwise silent. Linux says what failed in one line on stderr
// ("assets: ..."), naming the image id or the file.
//
// Main thread, with the context current. One implementation per platform:
// texture_loader_wic.cpp (Windows Imaging Component) and
// texture_loader_png.cpp (libpng).
#pragma once

#include "asset_set.h"

#include <cstdint>
#include <string>

void loadTextureFromMemory(TextureId id, const unsigned char* bytes, uint32_t length);

// `path` is 8-bit text in the system's code page.
void loadTextureFromFile(TextureId id, const char* path);

// Decode-ahead, for the program to call before the images are loaded: the
// show calls it at its process entry, before the window, so that decoding
// runs while the window and context are made. It starts
// decodeAheadWorkers() threads that decode the embedded images
// FIRST_EMBEDDED_TEXTURE .. LAST_EMBEDDED_TEXTURE through blobOf, in id
// order. loadTextureFromMemory(id, bytes,
// length) with exactly that blob then takes that image and uploads it,
// decoding images no thread has reached itself rather than wait (any other
// call decodes on the spot). A call while a previous set is still being
// decoded does nothing.
// Linux: then, when `pagePathOf` is given, the page files pagePathOf(1) ..
// pagePathOf(TEXT_PAGE_COUNT) (the page ids: read, checked and decoded as
// loadTextureFromFile does), taken by loadTextureFromFile(id, path) with
// exactly that id and path; what failed is said by the loader call, in its
// order, with the same line as without decode-ahead. Pages are read when
// the workers reach them.
// Linux, for the whole process: malloc then keeps blocks below 32 MiB in
// the heap and what is freed there until every image of the set has been
// taken and uploaded, and in one heap for every thread from then on
// (mallopt); each embedded image is decoded into a buffer made on the
// calling thread and freed right after its upload, so that the driver cuts
// the next texture's storage from memory a worker has already touched
// (docs/assets.md). Call it before starting threads of your own.
// Windows: the pages are read when they are loaded, as before. An image the
// workers cannot decode from memory, or any image once the temporary-file
// route has been taken, goes the specified way on the main thread, so the
// route, its file and its "written N bytes." lines are as without
// decode-ahead.
void startDecodingAhead(EmbeddedBlob (*blobOf)(TextureId id), std::string (*pagePathOf)(int page) = nullptr);

// How many decoding threads decode-ahead starts where the process may run on
// `processors` processors (its affinity, as taskset or the system's affinity
// sets it): half of them, at least 1, at most MAX_DECODE_WORKERS. The main
// thread (making the window, then uploading), the display server and the
// driver's own threads need the rest; on many processors the whole set is
// then decoded while the window and context are made.
constexpr int MAX_DECODE_WORKERS = 3;
constexpr int decodeAheadWorkers(int processors)
{
    return processors / 2 < 1 ? 1 : processors / 2 > MAX_DECODE_WORKERS ? MAX_DECODE_WORKERS : processors / 2;
}
