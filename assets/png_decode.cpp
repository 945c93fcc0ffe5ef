#include "png_decode.h"

#include <png.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr size_t SIGNATURE_SIZE = 8;
constexpr size_t CHUNK_OVERHEAD = 12; // length, type, CRC

uint32_t readBigEndian32(const unsigned char* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// libpng converts between the file's gamma and sRGB (8-bit output) or linear
// light (16-bit output) when these chunks are present; the system codec never
// does. Dropping them makes libpng take 8-bit data as sRGB and 16-bit data as
// linear, which is what we ask for, so values pass through unchanged.
bool isColourSpaceChunk(const unsigned char* type)
{
    return memcmp(type, "gAMA", 4) == 0 || memcmp(type, "sRGB", 4) == 0 || memcmp(type, "iCCP", 4) == 0;
}

// Walks the chunk headers; `keep`, when given, receives the file without the
// colour-space chunks. A chunk that runs past the end and whatever follows it
// is kept as it is, for libpng to report.
bool findColourSpaceChunks(const unsigned char* bytes, size_t length, std::vector<unsigned char>* keep)
{
    bool found = false;
    size_t pos = SIGNATURE_SIZE;
    if (keep)
        keep->assign(bytes, bytes + SIGNATURE_SIZE);
    while (length - pos >= CHUNK_OVERHEAD) {
        size_t dataLength = readBigEndian32(bytes + pos);
        if (dataLength > length - pos - CHUNK_OVERHEAD)
            break;
        const unsigned char* type = bytes + pos + 4;
        size_t chunkSize = dataLength + CHUNK_OVERHEAD;
        if (isColourSpaceChunk(type))
            found = true;
        else if (keep)
            keep->insert(keep->end(), bytes + pos, bytes + pos + chunkSize);
        pos += chunkSize;
        if (memcmp(type, "IEND", 4) == 0)
            break;
    }
    if (keep)
        keep->insert(keep->end(), bytes + pos, bytes + length);
    return found;
}

// Fresh memory is expensive to touch the first time here (a fault per 4 KiB
// page, about 10 µs each on these virtual machines); a large buffer asks for
// 2 MiB pages, which cuts the faults by 512.
constexpr size_t HUGE_PAGE = size_t(2) << 20;

unsigned char* allocatePixels(size_t size)
{
    if (size < HUGE_PAGE)
        return static_cast<unsigned char*>(malloc(size));
    size_t rounded = (size + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    auto* pixels = static_cast<unsigned char*>(aligned_alloc(HUGE_PAGE, rounded));
    if (pixels)
        madvise(pixels, rounded, MADV_HUGEPAGE);
    return pixels;
}

// c × a / 255 rounded to the nearest, exact for all c, a in 0..255.
inline unsigned char premultiply(unsigned c, unsigned a)
{
    unsigned t = c * a + 128;
    return (unsigned char)((t + (t >> 8)) >> 8);
}

void premultiplyRows(unsigned char* p, size_t pixelCount)
{
    for (size_t i = 0; i < pixelCount; ++i, p += 4) {
        unsigned a = p[3];
        if (a == 255)
            continue;
        p[0] = premultiply(p[0], a);
        p[1] = premultiply(p[1], a);
        p[2] = premultiply(p[2], a);
    }
}

// The codec cuts 16-bit samples to their high byte and then premultiplies at
// 8 bits. libpng's linear output is already premultiplied at 16 bits, so the
// straight colour is recovered first (exact when alpha is 0 or full).
void reduceLinearRows(const uint16_t* rgba, unsigned char* bgra, size_t pixelCount)
{
    for (size_t i = 0; i < pixelCount; ++i, rgba += 4, bgra += 4) {
        unsigned a = rgba[3];
        unsigned alpha8 = a >> 8;
        if (alpha8 == 0) {
            memset(bgra, 0, 4);
            continue;
        }
        for (int c = 0; c < 3; ++c) {
            unsigned value = rgba[c];
            if (a != 65535) {
                value = unsigned((uint64_t(value) * 65535 + a / 2) / a);
                if (value > 65535)
                    value = 65535;
            }
            bgra[2 - c] = premultiply(value >> 8, alpha8);
        }
        bgra[3] = (unsigned char)alpha8;
    }
}

} // namespace

bool decodePng(const unsigned char* bytes, size_t length, DecodedImage* image, std::string& why,
               SpareBuffer* spare)
{
    if (length < SIGNATURE_SIZE || png_sig_cmp(bytes, 0, SIGNATURE_SIZE) != 0) {
        why = "not a PNG";
        return false;
    }
    // The header chunk comes first. Checked here because the colour-space
    // chunks are dropped below: a gAMA ahead of the header would otherwise
    // vanish and let a file through whose size readPngSize cannot see.
    unsigned width, height;
    if (!readPngSize(bytes, length, &width, &height)) {
        why = "the header chunk is not first";
        return false;
    }
    std::vector<unsigned char> withoutColourSpace;
    if (findColourSpaceChunks(bytes, length, nullptr)) {
        findColourSpaceChunks(bytes, length, &withoutColourSpace);
        bytes = withoutColourSpace.data();
        length = withoutColourSpace.size();
    }

    png_image png;
    memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes, length)) {
        why = png.message;
        return false;
    }
    if (png.width > MAX_IMAGE_SIDE || png.height > MAX_IMAGE_SIDE
        || (unsigned long long)png.width * png.height > MAX_IMAGE_PIXELS) {
        why = "too large (" + std::to_string(png.width) + " x " + std::to_string(png.height) + " pixels)";
        png_image_free(&png);
        return false;
    }

    size_t pixelCount = size_t(png.width) * png.height;
    bool sixteenBit = (png.format & PNG_FORMAT_FLAG_LINEAR) != 0;
    bool hasAlpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    size_t size = pixelCount * 4;
    bool reusing = spare && spare->bytes && spare->size >= size;
    auto* pixels = reusing ? spare->bytes : allocatePixels(size);
    if (!pixels) {
        why = "out of memory";
        png_image_free(&png);
        return false;
    }
    size_t capacity = reusing ? spare->size : size;

    bool ok;
    if (!sixteenBit) {
        png.format = PNG_FORMAT_BGRA;
        ok = png_image_finish_read(&png, nullptr, pixels, 0, nullptr) != 0;
        if (ok && hasAlpha)
            premultiplyRows(pixels, pixelCount);
    } else {
        auto* wide = static_cast<uint16_t*>(malloc(pixelCount * 8));
        if (!wide) {
            if (!reusing)
                free(pixels);
            why = "out of memory";
            png_image_free(&png);
            return false;
        }
        png.format = PNG_FORMAT_LINEAR_RGB_ALPHA;
        ok = png_image_finish_read(&png, nullptr, wide, 0, nullptr) != 0;
        if (ok)
            reduceLinearRows(wide, pixels, pixelCount);
        free(wide);
    }
    if (!ok) {
        why = png.message;
        if (!reusing)
            free(pixels);
        return false;
    }
    if (reusing)
        *spare = SpareBuffer{};
    image->width = int(png.width);
    image->height = int(png.height);
    image->pixels = pixels;
    image->capacity = capacity;
    return true;
}

bool readPngSize(const unsigned char* bytes, size_t length, unsigned* width, unsigned* height)
{
    // Signature, then the header chunk's length and type, then its width and
    // height: libpng takes the size from the same bytes.
    if (length < SIGNATURE_SIZE + 16 || png_sig_cmp(bytes, 0, SIGNATURE_SIZE) != 0
        || memcmp(bytes + SIGNATURE_SIZE + 4, "IHDR", 4) != 0)
        return false;
    *width = readBigEndian32(bytes + SIGNATURE_SIZE + 8);
    *height = readBigEndian32(bytes + SIGNATURE_SIZE + 12);
    return true;
}

void freeDecodedImage(DecodedImage* image)
{
    free(image->pixels);
    *image = DecodedImage{};
}
