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

void loadTextureFromMemory(TextureId id, const unsigned char* bytes, uint32_t length);

// `path` is 8-bit text in the system's code page.
void loadTextureFromFile(TextureId id, const char* path);

// Decode-ahead, for the program to call once the window and context exist
// and before the images are loaded (the show: first thing in its init
// callback, so that decoding never competes with making them).
// Linux: starts decoding the embedded images, blobOf(FIRST_EMBEDDED_TEXTURE)
// .. blobOf(LAST_EMBEDDED_TEXTURE), in id order on one worker thread, so
// that decoding overlaps the font, the music and the tracks;
// loadTextureFromMemory(id, bytes, length) with
// exactly that blob then takes that image and uploads it, decoding later
// images itself while that one is not ready (any other call decodes on the
// spot). Windows: does nothing; every image is decoded when it is loaded.
// A call while a previous set is still being decoded does nothing.
void startDecodingAhead(EmbeddedBlob (*blobOf)(TextureId id));
