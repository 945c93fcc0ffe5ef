// Output through SDL2 audio: SDL's audio thread asks for a buffer whenever
// the device has room for one. SDL tells nothing of the latency: what the
// sound server or device still holds when SDL asks counts as handed over,
// not yet heard. SDL asks for a target latency of one buffer; PulseAudio asks
// for more as soon as a quarter of its target has room (its default least
// request), so at each request it still holds three quarters of a buffer
// (measured at a null sink's monitor: counting a whole buffer put the
// position 12 ms behind the sound). Other drivers hold about one buffer.
// When the device goes away (its sound server killed, say), SDL keeps calling
// on its own timer with nowhere to play: the library is told, and plays on
// silently in real time.
#include "output.h"

#include "decoder.h"
#include "mixer.h"

#include <SDL.h>

#include <cstring>

namespace {

// Frames per device buffer: 46 ms. The sound server is asked to hold about
// this much, which is what lets a busy machine feed it without drop-outs;
// the clock's precision comes from the line through the reports, not from
// their frequency.
constexpr int BUFFER_FRAMES = 2048;

SDL_AudioDeviceID Device;
// Frames the device still holds, not yet heard, whenever SDL asks for more.
int64_t HeldAtRequest = BUFFER_FRAMES;

// ALSA's own complaints (a dozen lines when there is no sound card) would bury
// the library's one line. SDL loads ALSA at run time, so the library is
// loaded here first, by the same name, and told to keep quiet; it stays
// loaded, and SDL then gets the same, quiet, copy. Nothing happens where ALSA
// is not installed.
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void silenceAlsa()
{
    using SetHandler = int (*)(void (*)(const char*, int, const char*, int, const char*, ...));
    void* alsa = SDL_LoadObject("libasound.so.2");
    if (!alsa)
        return;
    SetHandler setHandler = reinterpret_cast<SetHandler>(SDL_LoadFunction(alsa, "snd_lib_error_set_handler"));
    if (setHandler)
        setHandler(ignoreAlsaError);
}

void feed(void*, Uint8* stream, int bytes)
{
    if (SDL_GetAudioDeviceStatus(Device) == SDL_AUDIO_STOPPED)
        outputLost("the device went away");
    fillOutput(reinterpret_cast<int16_t*>(stream), bytes / BYTES_PER_FRAME, HeldAtRequest);
}

} // namespace

bool openOutput(std::string& why)
{
    silenceAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
        return false;
    }
    SDL_AudioSpec want = {};
    want.freq = OUTPUT_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = BUFFER_FRAMES;
    want.callback = feed;
    SDL_AudioSpec have = {};
    // No format changes allowed: SDL converts for the device if it must, and
    // the callback always sees our own format.
    // The device opens paused: the callback, which reads the id, runs only
    // once it is stored and the device unpaused.
    Device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (Device == 0) {
        why = SDL_GetError();
        return false;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    if (driver && std::strcmp(driver, "pulseaudio") == 0)
        HeldAtRequest = BUFFER_FRAMES - BUFFER_FRAMES / 4;
    SDL_PauseAudioDevice(Device, 0);
    return true;
}

void closeOutput()
{
    // Waits for SDL's audio thread, so no call of feed follows.
    SDL_CloseAudioDevice(Device);
    Device = 0;
}
