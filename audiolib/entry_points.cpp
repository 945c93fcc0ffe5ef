#include "entry_points.h"

#include "decoder.h"
#include "mixer.h"
#include "stream_decoder.h"

extern "C" {

int BASS_Init(int device, uint32_t, uint32_t, void*, const void*)
{
    if (device != -1 && device != 0 && device != 1)
        return 0;
    return startMixer(device != 0) ? 1 : 0;
}

uint32_t BASS_StreamCreateFile(int mem, const void* file, uint64_t offset, uint64_t length, uint32_t)
{
    if (!file || !mixerStarted())
        return 0;
    StreamDecoder* decoder = nullptr;
    if (mem) {
        if (length == 0)
            return 0;
        // A copy: the caller's memory need not outlive the call.
        decoder = openMemoryStream(static_cast<const uint8_t*>(file) + offset, size_t(length), "(memory)", true);
    } else {
        decoder = openFileStream(static_cast<const char*>(file), offset, length);
    }
    return decoder ? addStream(decoder) : 0;
}

int BASS_Start(void)
{
    // The output runs from initialisation on; there is nothing to resume.
    return mixerStarted() ? 1 : 0;
}

int BASS_ChannelPlay(uint32_t handle, int restart)
{
    return playStream(handle, restart != 0) ? 1 : 0;
}

uint64_t BASS_ChannelGetPosition(uint32_t handle, uint32_t mode)
{
    if (mode != 0)
        return uint64_t(-1);
    int64_t frames = streamPosition(handle);
    return frames < 0 ? uint64_t(-1) : uint64_t(frames) * BYTES_PER_FRAME;
}

double BASS_ChannelBytes2Seconds(uint32_t handle, uint64_t pos)
{
    if (!isStream(handle))
        return -1.0;
    return double(pos) / (double(OUTPUT_RATE) * BYTES_PER_FRAME);
}

uint64_t BASS_ChannelGetLength(uint32_t handle, uint32_t mode)
{
    bool exact = false;
    int64_t frames = mode == 0 ? streamFrames(handle, &exact) : -1;
    return frames < 0 ? uint64_t(-1) : uint64_t(frames) * BYTES_PER_FRAME;
}

int BASS_ChannelPause(uint32_t handle)
{
    return pauseStream(handle) ? 1 : 0;
}

int BASS_ChannelSetPosition(uint32_t handle, uint64_t pos, uint32_t mode)
{
    if (mode != 0)
        return 0;
    // Whole frames; anything past the length (and past what a signed count
    // holds) is clamped to it.
    uint64_t frame = pos / BYTES_PER_FRAME;
    return moveStream(handle, frame > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(frame)) ? 1 : 0;
}

int BASS_Free(void)
{
    return stopMixer() ? 1 : 0;
}

} // extern "C"
