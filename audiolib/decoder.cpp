#include "decoder.h"

#include "mp3_info.h"

#include <cstdio>
#include <cstring>

bool decodeMp3(const uint8_t* data, size_t size, const char* name, Pcm* pcm)
{
    Mp3Info info;
    if (!readMp3Info(data, size, &info)) {
        std::fprintf(stderr, "audiolib: \"%s\" is not an MP3 file (MPEG-1 Layer III)\n", name);
        return false;
    }
    if (info.sampleRate != OUTPUT_RATE) {
        std::fprintf(stderr, "audiolib: \"%s\" is sampled at %d Hz; only %d Hz is played\n", name,
                     info.sampleRate, OUTPUT_RATE);
        return false;
    }
    std::vector<int16_t> decoded;
    decoded.reserve(size_t(info.frameCount + 1) * SAMPLES_PER_FRAME * size_t(info.channels));
    const char* why = "";
    if (!decodeAudioFrames(data, info, &decoded, &why)) {
        std::fprintf(stderr, "audiolib: cannot decode \"%s\": %s\n", name, why);
        return false;
    }
    int channels = info.channels;
    int64_t available = int64_t(decoded.size()) / channels;
    GaplessTrim trim = gaplessTrim(info, available);
    if (trim.keep == 0 || trim.skip >= available) {
        std::fprintf(stderr, "audiolib: \"%s\" decodes to no sound\n", name);
        return false;
    }
    // A decoder that stops short of the announced length (one that holds back
    // its last frame, say) still gives the announced length: the rest is silence.
    int64_t copy = available - trim.skip < trim.keep ? available - trim.skip : trim.keep;
    if (channels == 2) {
        // Trimmed in place: a song's samples are tens of megabytes.
        std::memmove(decoded.data(), decoded.data() + trim.skip * 2, size_t(copy) * 2 * sizeof(int16_t));
        decoded.resize(size_t(copy) * 2);
        decoded.resize(size_t(trim.keep) * 2, 0);
        pcm->samples = std::move(decoded);
    } else {
        std::vector<int16_t> stereo(size_t(trim.keep) * 2, 0);
        for (int64_t i = 0; i < copy; ++i)
            stereo[size_t(2 * i)] = stereo[size_t(2 * i + 1)] = decoded[size_t(trim.skip + i)];
        pcm->samples = std::move(stereo);
    }
    pcm->frames = trim.keep;
    return true;
}
