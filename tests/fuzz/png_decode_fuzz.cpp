// Feeds arbitrary bytes through the Linux PNG decoder: it must fail cleanly
// or give an image within the limits whose pixels are all readable.
#include "png_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    DecodedImage image = {};
    DecodeFailure failure = {};
    if (!decodePng(data, size, &image, &failure))
        return 0;
    if (image.width <= 0 || image.height <= 0 || unsigned(image.width) > MAX_IMAGE_SIDE
        || unsigned(image.height) > MAX_IMAGE_SIDE)
        __builtin_trap();
    // Touch the first and last pixel: the buffer must hold them all.
    size_t last = size_t(image.width) * image.height * 4 - 1;
    volatile unsigned char sum = image.pixels[0] + image.pixels[last];
    (void)sum;
    freeDecodedImage(&image);
    return 0;
}
