// Output through waveOut: a thread of the library keeps a few buffers queued
// on the default device and refills each one as the device returns it. When
// a buffer comes back, the buffers still queued are what the device holds
// and has not yet played. A device that stops returning buffers (its sound
// server gone) or refuses one is given up for lost: the library plays on
// silently in real time.
#include "output.h"

#include "decoder.h"
#include "mixer.h"

#include <windows.h>
#include <mmsystem.h>

namespace {

constexpr int BUFFER_COUNT = 8;
constexpr int BUFFER_FRAMES = 1024; // 23 ms each, 186 ms queued in all
// No buffer back for this long, with all of them queued: the device is gone.
// Several times what the queue holds, so a busy machine is no lost device.
constexpr DWORD LOST_AFTER_MS = 1500;

// How long closing waits for the feeding thread to see that it must end.
constexpr DWORD CLOSE_WAIT_MS = 2000;

struct WaveOut {
    HWAVEOUT device;
    HANDLE done;   // signalled by the device whenever it returns a buffer
    HANDLE thread; // the feeding thread
    volatile LONG closing; // set by closeOutput: the thread ends
    WAVEHDR headers[BUFFER_COUNT];
    int16_t samples[BUFFER_COUNT][BUFFER_FRAMES * 2];
};

WaveOut W;

// stillQueued < 0: the device has not started playing. False when the
// device refuses the buffer.
bool queue(int index, int stillQueued)
{
    WAVEHDR& header = W.headers[index];
    fillOutput(W.samples[index], BUFFER_FRAMES, stillQueued < 0 ? -1 : int64_t(stillQueued) * BUFFER_FRAMES);
    header.dwFlags &= ~WHDR_DONE;
    return waveOutWrite(W.device, &header, sizeof header) == MMSYSERR_NOERROR;
}

// Refills buffers in the order the device plays them, so the one returned
// first is always the next to refill.
// The device is left as it is (a lost device may hang in any call); the
// thread ends, the library plays on without it.
DWORD WINAPI feed(void*)
{
    int next = 0;
    for (int i = 0; i < BUFFER_COUNT; ++i) {
        if (!queue(i, -1)) {
            outputLost("waveOutWrite failed");
            return 0;
        }
    }
    while (true) {
        DWORD woken = WaitForSingleObject(W.done, LOST_AFTER_MS);
        if (InterlockedCompareExchange(&W.closing, 0, 0))
            return 0;
        if (woken == WAIT_TIMEOUT && !(W.headers[next].dwFlags & WHDR_DONE)) {
            outputLost("the device stopped taking sound");
            return 0;
        }
        while (W.headers[next].dwFlags & WHDR_DONE) {
            int stillQueued = 0;
            for (const WAVEHDR& header : W.headers) {
                if (!(header.dwFlags & WHDR_DONE))
                    ++stillQueued;
            }
            if (!queue(next, stillQueued)) {
                outputLost("waveOutWrite failed");
                return 0;
            }
            next = (next + 1) % BUFFER_COUNT;
        }
    }
}

} // namespace

bool openOutput(std::string& why)
{
    if (waveOutGetNumDevs() == 0) {
        why = "waveOut has no device";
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
        why = "waveOutOpen failed";
        return false;
    }
    for (int i = 0; i < BUFFER_COUNT; ++i) {
        WAVEHDR& header = W.headers[i];
        header.lpData = reinterpret_cast<LPSTR>(W.samples[i]);
        header.dwBufferLength = sizeof W.samples[i];
        waveOutPrepareHeader(W.device, &header, sizeof header);
    }
    W.thread = CreateThread(nullptr, 0, feed, nullptr, 0, nullptr);
    if (!W.thread) {
        why = "no thread for the output";
        return false;
    }
    SetThreadPriority(W.thread, THREAD_PRIORITY_TIME_CRITICAL);
    return true;
}

void closeOutput()
{
    InterlockedExchange(&W.closing, 1);
    SetEvent(W.done);
    // A thread that does not end is stuck in a call to the device: then the
    // device is left alone, as a lost one is.
    if (WaitForSingleObject(W.thread, CLOSE_WAIT_MS) != WAIT_OBJECT_0)
        return;
    CloseHandle(W.thread);
    // Every buffer comes back marked done, and only then can it be
    // unprepared and the device closed.
    waveOutReset(W.device);
    for (WAVEHDR& header : W.headers)
        waveOutUnprepareHeader(W.device, &header, sizeof header);
    waveOutClose(W.device);
}
