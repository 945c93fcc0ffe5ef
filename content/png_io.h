// PNG files, written for the content generators, the timeline sheet and the
// capture tool (libpng, the Up filter only, so that the show decodes its
// images quickly), and read back for the contact sheets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class PngKind { RGB, RGBA, PALETTE };

// A picture to write, 8 bits a sample, rows top first without padding:
// `pixels` holds 3 (RGB) or 4 (RGBA) bytes a pixel, or one palette index a
// pixel with `palette` holding 3 bytes an entry and `alphas` (may be empty)
// the opacity of the first entries (a tRNS chunk).
struct PngPicture {
    int width = 0;
    int height = 0;
    PngKind kind = PngKind::RGB;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> palette;
    std::vector<uint8_t> alphas;
};

// zlib's effort, 0 to 9. The show's images are written once and decoded at
// every start: the default level. Captured frames are written by the
// thousand while the next is drawn, and are read once: the quickest level
// that still compresses.
constexpr int PNG_LEVEL_IMAGES = 6;
constexpr int PNG_LEVEL_FRAMES = 1;

// The PNG file's bytes. False when libpng fails; `bytes` is then empty.
bool encodePng(const PngPicture& picture, int compressionLevel, std::vector<uint8_t>& bytes);

// Encodes and writes the file as every output of ours is written
// (platform/output_files.h): never over what is not a regular file, never
// half. False with the reason in `why`, which names the file.
bool writePng(const std::string& path, const PngPicture& picture, int compressionLevel, std::string& why);

// Reads any PNG as 8-bit RGBA. Returns false when it cannot.
bool readPngRgba(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba);
