// Limits on images read from files (the text pages), which come from outside
// the program: a small file can declare a huge image (a PNG of 8192 × 8192
// pixels packs into 300 KB and decodes to 256 MiB), so the size is checked
// from the header before any pixel is decoded, and the decoded images of all
// files together stay within a budget. Both texture loaders use these.
//
// Main thread (the loaders' thread).
#pragma once

#include "asset_set.h"

#include <cstddef>
#include <string>

// A file of more bytes is not read.
constexpr size_t MAX_IMAGE_FILE_BYTES = size_t(64) << 20;
// A side longer than this is refused.
constexpr unsigned MAX_FILE_IMAGE_SIDE = 4096;
// The decoded pixels (4 bytes each) of all images from files together.
constexpr size_t FILE_IMAGES_BUDGET = size_t(256) << 20;

// True when an image of width × height pixels read from a file may be decoded
// as texture `id`: each side within MAX_FILE_IMAGE_SIDE, and the images of all
// ids together (this one in place of what `id` held) within
// FILE_IMAGES_BUDGET. It is then counted for `id`. Otherwise false, with the
// reason, and nothing changes.
bool admitFileImage(TextureId id, unsigned width, unsigned height, std::string& why);

// Forgets every image counted (for tests that start over).
void resetFileImageBudget();
