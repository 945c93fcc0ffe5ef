// Output through waveOut: a thread of the library keeps a few buffers queued
// on the default device and refills each one as the device returns it. When
// a buffer comes back, the buffers still queued are what the device holds
// and has not yet played.
#include "output.h"

#include "decoder.h"
#include "mixer.h"

#include <windows.h>
#include <mmsystem.h>

namespace {

constexpr int BUFFER_COUNT = 8;
constexpr int BUFFER_FRAMES = 1024; // 23 ms each, 93 ms queued in all

struct WaveOut {
    HWAVEOUT device;
    HANDLE done; // signalled by the device whenever it returns a buffer
    WAVEHDR headers[BUFFER_COUNT];
    int16_t samples[BUFFER_COUNT][BUFFER_FRAMES * 2];
};

WaveOut W;

// stillQueued < 0: the device has not started playing.
void queue(int index, int stillQueued)
{
    WAVEHDR& header = W.headers[index];
    fillOutput(W.samples[index], BUFFER_FRAMES, stillQueued < 0 ? -1 : int64_t(stillQueued) * BUFFER_FRAMES);
    header.dwFlags &= ~WHDR_DONE;
    waveOutWrite(W.device, &header, sizeof header);
}

// Refills buffers in the order the device plays them, so the one returned
// first is always the next to refill.
DWORD WINAPI feed(void*)
{
    int next = 0;
    for (int i = 0; i < BUFFER_COUNT; ++i)
        queue(i, -1);
    while (true) {
        WaitForSingleObject(W.done, INFINITE);
        while (W.headers[next].dwFlags & WHDR_DONE) {
            int stillQueued = 0;
            for (const WAVEHDR& header : W.headers) {
                if (!(header.dwFlags & WHDR_DONE))
                    ++stillQueued;
            }
            queue(next, stillQueued);
            next = (next + 1) % BUFFER_COUNT;
        }
    }
}

} // namespace

bool openOutput(const char** why)
{
    if (waveOutGetNumDevs() == 0) {
        *why = "waveOut has no device";
        return false;
    }
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = OUTPUT_RATE;
    format.wBitsPerSample = 16;
    format.nBlockAlign = BYTES_PER_FRAME;
    format.nAvgBytesPerSec = OUTPUT_RATE * BYTES_PER_FRAME;
    W.done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!W.done || waveOutOpen(&W.device, WAVE_MAPPER, &format, DWORD_PTR(W.done), 0, CALLBACK_EVENT)
                       != MMSYSERR_NOERROR) {
        *why = "waveOutOpen failed";
        return false;
    }
    for (int i = 0; i < BUFFER_COUNT; ++i) {
        WAVEHDR& header = W.headers[i];
        header.lpData = reinterpret_cast<LPSTR>(W.samples[i]);
        header.dwBufferLength = sizeof W.samples[i];
        waveOutPrepareHeader(W.device, &header, sizeof header);
    }
    HANDLE thread = CreateThread(nullptr, 0, feed, nullptr, 0, nullptr);
    if (!thread) {
        *why = "no thread for the output";
        return false;
    }
    SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL);
    CloseHandle(thread);
    return true;
}
