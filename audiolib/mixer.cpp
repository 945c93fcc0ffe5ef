#include "mixer.h"

#include "output.h"
#include "play_clock.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

struct Stream {
    // Interleaved stereo. Never freed: the output thread may still read it
    // while the process exits.
    const std::vector<int16_t>* samples;
    int64_t frames;
    bool started;       // playing or played to its end
    bool startPending;  // starts with the next buffer the device takes
    int64_t startFrame; // output frame at which its first frame was handed over
};

// Nothing here has a destructor: the output thread may run until the process
// is gone, and must never find its state torn down under it.
struct Mixer {
    std::mutex lock;
    bool started;
    bool silent;
    PlayClock clock;
    int64_t handedFrames; // output frames handed to the device so far
    int streamCount;
    Stream streams[MAX_STREAMS];
};

Mixer M;

// Handles are 1-based indices into the table, so 0 means "no stream".
Stream* findStream(uint32_t handle)
{
    if (handle == 0 || handle > uint32_t(M.streamCount))
        return nullptr;
    return &M.streams[handle - 1];
}

int16_t clampSample(int32_t value)
{
    return int16_t(value > 32767 ? 32767 : value < -32768 ? -32768 : value);
}

} // namespace

bool startMixer(bool outputDevice)
{
    {
        std::lock_guard<std::mutex> hold(M.lock);
        if (M.started)
            return false;
        M.started = true;
    }
    // The device may call fillOutput as soon as it opens, so the lock is not
    // held across opening it.
    const char* why = "no device wanted";
    bool device = outputDevice && openOutput(&why);
    if (!device) {
        if (outputDevice)
            std::fprintf(stderr, "audiolib: no audio output device (%s); playing silently in real time\n", why);
        std::lock_guard<std::mutex> hold(M.lock);
        M.silent = true;
        clockRunFree(&M.clock, monotonicNanoseconds());
    }
    return true;
}

uint32_t addStream(Pcm* pcm)
{
    std::lock_guard<std::mutex> hold(M.lock);
    if (!M.started || M.streamCount == MAX_STREAMS)
        return 0;
    // Moved to a block that is never freed (see Stream::samples).
    Stream& stream = M.streams[M.streamCount++];
    stream = {};
    stream.samples = new std::vector<int16_t>(std::move(pcm->samples));
    stream.frames = pcm->frames;
    return uint32_t(M.streamCount);
}

bool playStream(uint32_t handle, bool restart)
{
    std::lock_guard<std::mutex> hold(M.lock);
    Stream* stream = findStream(handle);
    if (!stream)
        return false;
    if (stream->started && !restart)
        return true;
    if (M.silent) {
        stream->started = true;
        stream->startFrame = clockFrames(&M.clock, monotonicNanoseconds());
    } else {
        stream->startPending = true;
    }
    return true;
}

int64_t streamPosition(uint32_t handle)
{
    std::lock_guard<std::mutex> hold(M.lock);
    Stream* stream = findStream(handle);
    if (!stream)
        return -1;
    if (!stream->started)
        return 0;
    int64_t played = clockFrames(&M.clock, monotonicNanoseconds()) - stream->startFrame;
    return played < 0 ? 0 : played > stream->frames ? stream->frames : played;
}

bool isStream(uint32_t handle)
{
    std::lock_guard<std::mutex> hold(M.lock);
    return findStream(handle) != nullptr;
}

bool mixerStarted()
{
    std::lock_guard<std::mutex> hold(M.lock);
    return M.started;
}

bool playsSilently()
{
    std::lock_guard<std::mutex> hold(M.lock);
    return M.silent;
}

void fillOutput(int16_t* out, int frames, int64_t queuedFrames)
{
    int64_t now = monotonicNanoseconds();
    std::memset(out, 0, size_t(frames) * 2 * sizeof(int16_t));
    std::lock_guard<std::mutex> hold(M.lock);
    int64_t first = M.handedFrames;
    M.handedFrames += frames;
    if (queuedFrames >= 0)
        clockReport(&M.clock, now, first - queuedFrames, M.handedFrames);
    else
        clockHandOver(&M.clock, M.handedFrames);
    bool mixing = false; // a second stream is added with clipping, a lone one copied as it is
    for (int i = 0; i < M.streamCount; ++i) {
        Stream& stream = M.streams[i];
        if (stream.startPending) {
            stream.startPending = false;
            stream.started = true;
            stream.startFrame = first;
        }
        if (!stream.started)
            continue;
        int64_t from = first - stream.startFrame;
        int64_t count = stream.frames - from < frames ? stream.frames - from : frames;
        if (count <= 0)
            continue;
        const int16_t* in = stream.samples->data() + from * 2;
        if (!mixing) {
            std::memcpy(out, in, size_t(count) * 2 * sizeof(int16_t));
        } else {
            for (int64_t k = 0; k < count * 2; ++k)
                out[k] = clampSample(int32_t(out[k]) + in[k]);
        }
        mixing = true;
    }
}
