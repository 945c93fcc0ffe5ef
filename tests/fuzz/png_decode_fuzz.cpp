// Feeds arbitrary bytes through the Linux PNG decoder: it must fail cleanly
// or give an image within the limits whose pixels are all readable.
//
// A mutation almost always breaks a chunk's CRC, and libpng stops at the
// checksum; so each input is decoded once as it is and once more with every
// chunk's CRC made right, which lets mutations reach the header checks, the
// inflater and the row filters.
#include "png_decode.h"

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace {

uint32_t readBigEndian32(const unsigned char* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// True when some CRC was changed.
bool repairCrcs(std::vector<unsigned char>& png)
{
    bool changed = false;
    size_t pos = 8;
    while (pos + 12 <= png.size()) {
        size_t length = readBigEndian32(&png[pos]);
        if (length > png.size() - pos - 12)
            break;
        unsigned char* crcAt = &png[pos + 8 + length];
        uint32_t crc = uint32_t(crc32(0, &png[pos + 4], uInt(length + 4)));
        if (readBigEndian32(crcAt) != crc) {
            for (int i = 0; i < 4; ++i)
                crcAt[i] = (unsigned char)(crc >> (24 - 8 * i));
            changed = true;
        }
        pos += 12 + length;
    }
    return changed;
}

void decodeAndCheck(const unsigned char* data, size_t size)
{
    DecodedImage image = {};
    std::string why;
    if (!decodePng(data, size, &image, why))
        return;
    if (image.width <= 0 || image.height <= 0 || unsigned(image.width) > MAX_IMAGE_SIDE
        || unsigned(image.height) > MAX_IMAGE_SIDE)
        __builtin_trap();
    unsigned width = 0, height = 0;
    if (!readPngSize(data, size, &width, &height) || width != unsigned(image.width)
        || height != unsigned(image.height))
        __builtin_trap();
    // Touch the first and last pixel: the buffer must hold them all.
    size_t last = size_t(image.width) * image.height * 4 - 1;
    volatile unsigned char sum = image.pixels[0] + image.pixels[last];
    (void)sum;
    freeDecodedImage(&image);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    decodeAndCheck(data, size);
    std::vector<unsigned char> repaired(data, data + size);
    if (repairCrcs(repaired))
        decodeAndCheck(repaired.data(), repaired.size());
    return 0;
}
