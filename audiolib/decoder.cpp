#include "decoder.h"

#include "stream_decoder.h"

bool decodeMp3(const uint8_t* data, size_t size, const char* name, Pcm* pcm)
{
    StreamDecoder* stream = openMemoryStream(data, size, name, false);
    if (!stream)
        return false;
    // The stream reaches its end before this returns, so its length is exact.
    std::vector<int16_t> samples;
    bool exact = false;
    int64_t expected = streamLength(stream, &exact);
    samples.reserve(size_t(expected > 0 ? expected + 4096 : 0) * 2);
    int16_t block[4096 * 2];
    int64_t got = 0;
    while ((got = readStream(stream, block, 4096)) > 0)
        samples.insert(samples.end(), block, block + got * 2);
    closeStream(stream);
    pcm->frames = int64_t(samples.size() / 2);
    pcm->samples = std::move(samples);
    return true;
}
