// Feeds arbitrary bytes through the MP3 layout reader and the gapless trim,
// checking that every answer stays inside the input and that no announced
// length can size an output beyond what the bytes could decode to.
#include "mp3_info.h"

#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    Mp3Info info;
    if (!readMp3Info(data, size, &info))
        return 0;
    if (info.audioStart >= info.audioEnd || info.audioEnd > size || info.frameBytes < SMALLEST_FRAME_BYTES)
        __builtin_trap();
    if (info.channels != 1 && info.channels != 2)
        __builtin_trap();
    int64_t mostFrames = int64_t(size / SMALLEST_FRAME_BYTES) + 1;
    if (info.frameCount < 0 || info.frameCount > mostFrames)
        __builtin_trap();
    for (int64_t decoded : {int64_t(0), int64_t(1), mostFrames * MAX_SAMPLES_PER_FRAME}) {
        GaplessTrim trim = gaplessTrim(info, decoded);
        if (trim.skip < 0 || trim.keep < 0 || trim.keep > mostFrames * MAX_SAMPLES_PER_FRAME)
            __builtin_trap();
    }
    return 0;
}
