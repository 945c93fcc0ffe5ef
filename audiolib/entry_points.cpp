#include "entry_points.h"

#include "decoder.h"
#include "mixer.h"

#include <cstdio>
#include <vector>

namespace {

// The bytes [offset, offset + length) of a file, length 0 meaning to its end.
bool readFileRange(const char* name, uint64_t offset, uint64_t length, std::vector<uint8_t>* bytes)
{
    std::FILE* file = std::fopen(name, "rb");
    if (!file)
        return false;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    long size = ok ? std::ftell(file) : -1;
    ok = size >= 0 && offset <= uint64_t(size);
    if (ok) {
        uint64_t available = uint64_t(size) - offset;
        uint64_t want = length == 0 || length > available ? available : length;
        bytes->resize(size_t(want));
        ok = std::fseek(file, long(offset), SEEK_SET) == 0
            && std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size();
    }
    std::fclose(file);
    return ok;
}

} // namespace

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
    Pcm pcm;
    if (mem) {
        if (length == 0)
            return 0;
        const uint8_t* bytes = static_cast<const uint8_t*>(file) + offset;
        if (!decodeMp3(bytes, size_t(length), "(memory)", &pcm))
            return 0;
    } else {
        const char* name = static_cast<const char*>(file);
        std::vector<uint8_t> bytes;
        if (!readFileRange(name, offset, length, &bytes)) {
            std::fprintf(stderr, "audiolib: cannot read \"%s\"\n", name);
            return 0;
        }
        if (!decodeMp3(bytes.data(), bytes.size(), name, &pcm))
            return 0;
    }
    return addStream(&pcm);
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

} // extern "C"
