// The audio frames decoded with libmpg123. Its own gapless mode is off: the
// portable part trims, exactly as for the other platform's decoder.
#include "decoder.h"

#include "mp3_info.h"

#include <mpg123.h>

bool decodeAudioFrames(const uint8_t* data, const Mp3Info& info, std::vector<int16_t>* samples,
                       const char** why)
{
    static const int initialised = mpg123_init();
    if (initialised != MPG123_OK) {
        *why = mpg123_plain_strerror(initialised);
        return false;
    }
    int error = 0;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (!handle) {
        *why = mpg123_plain_strerror(error);
        return false;
    }
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    mpg123_param(handle, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
    // One output format only: the file's rate and channel count, so the
    // decoder neither resamples nor mixes.
    mpg123_format_none(handle);
    mpg123_format(handle, info.sampleRate, info.channels == 1 ? MPG123_MONO : MPG123_STEREO,
                  MPG123_ENC_SIGNED_16);
    mpg123_open_feed(handle);

    unsigned char block[32768];
    size_t got = 0;
    int result = mpg123_decode(handle, data + info.audioStart, info.audioEnd - info.audioStart, block,
                               sizeof block, &got);
    while (true) {
        const int16_t* decoded = reinterpret_cast<const int16_t*>(block);
        samples->insert(samples->end(), decoded, decoded + got / 2);
        if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
            break;
        result = mpg123_decode(handle, nullptr, 0, block, sizeof block, &got);
    }
    mpg123_delete(handle);
    // Feeding ends with the decoder asking for more input.
    if (result != MPG123_NEED_MORE && result != MPG123_DONE) {
        *why = mpg123_plain_strerror(result);
        return false;
    }
    return true;
}
