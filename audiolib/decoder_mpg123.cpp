// The audio frames decoded with libmpg123 in feed mode. Its own gapless mode
// is off: the portable part trims, exactly as for the other platform's
// decoder.
#include "decoder.h"

#include "mp3_info.h"

#include <mpg123.h>

struct FrameDecoder {
    Mp3Info info;
    mpg123_handle* handle;
};

namespace {

bool openFeed(FrameDecoder* decoder, const Mp3Info& info, std::string& why)
{
    int error = 0;
    decoder->handle = mpg123_new(nullptr, &error);
    if (!decoder->handle) {
        why = mpg123_plain_strerror(error);
        return false;
    }
    mpg123_handle* handle = decoder->handle;
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    mpg123_param(handle, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
    // One output format only: the file's rate and channel count, so the
    // decoder neither resamples nor mixes.
    mpg123_format_none(handle);
    mpg123_format(handle, info.sampleRate, info.channels == 1 ? MPG123_MONO : MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open_feed(handle) != MPG123_OK) {
        why = mpg123_strerror(handle);
        mpg123_delete(handle);
        decoder->handle = nullptr;
        return false;
    }
    return true;
}

} // namespace

FrameDecoder* openFrameDecoder(const Mp3Info& info, std::string& why)
{
    static const int initialised = mpg123_init();
    if (initialised != MPG123_OK) {
        why = mpg123_plain_strerror(initialised);
        return nullptr;
    }
    FrameDecoder* decoder = new FrameDecoder{};
    decoder->info = info;
    if (!openFeed(decoder, info, why)) {
        delete decoder;
        return nullptr;
    }
    return decoder;
}

bool decodeFrameBytes(FrameDecoder* decoder, const uint8_t* bytes, size_t size, bool, std::vector<int16_t>* samples,
                      std::string& why)
{
    unsigned char block[32768];
    size_t got = 0;
    int result = mpg123_decode(decoder->handle, bytes, size, block, sizeof block, &got);
    while (true) {
        const int16_t* decoded = reinterpret_cast<const int16_t*>(block);
        samples->insert(samples->end(), decoded, decoded + got / 2);
        if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
            break;
        result = mpg123_decode(decoder->handle, nullptr, 0, block, sizeof block, &got);
    }
    // Feeding ends with the decoder asking for more input; it holds back
    // nothing once that is said, so the last bytes need no flush.
    if (result != MPG123_NEED_MORE && result != MPG123_DONE) {
        why = mpg123_plain_strerror(result);
        return false;
    }
    return true;
}

bool resetFrameDecoder(FrameDecoder* decoder, std::string& why)
{
    mpg123_delete(decoder->handle);
    return openFeed(decoder, decoder->info, why);
}

void closeFrameDecoder(FrameDecoder* decoder)
{
    if (decoder->handle)
        mpg123_delete(decoder->handle);
    delete decoder;
}
